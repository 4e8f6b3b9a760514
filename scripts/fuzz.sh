#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (AddressSanitizer and UndefinedBehaviorSanitizer
# on) and runs each for a bounded time on a copy of its seed corpus; the committed corpus never
# grows. Usage: scripts/fuzz.sh [seconds per target, default 5] [target ...]. Exits non-zero
# when a target finds a crash or a broken invariant; the input that did it is kept under
# build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
shift || true
build=build-fuzz

CXX=clang++ cmake -S fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

if (($#)); then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("$name")
  done
fi

work="$build/runs"
findings="$build/findings"
rm -rf "$work"
mkdir -p "$work" "$findings"
failed=()
for target in "${targets[@]}"; do
  seeds="fuzz/corpus/${target%_fuzz}"
  corpus="$work/$target"
  mkdir -p "$corpus"
  cp -r "$seeds"/. "$corpus"/
  log="$work/$target.log"
  # A deep stack is a finding of its own, reported as a crash; leaks are findings too.
  if "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/$target-" "$corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $target: ${runs:-?} runs in ${seconds}s, nothing found"
  else
    echo "fuzz $target: FAILED (log $log)"
    grep -E 'ERROR|broken invariant|SUMMARY|Test unit written' "$log" | head -n 20 || true
    echo
    failed+=("$target")
  fi
done
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if ((${#failed[@]})); then
  echo "fuzz: the failed targets: ${failed[*]}" >&2
  exit 1
fi
