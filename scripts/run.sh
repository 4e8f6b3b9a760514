#!/usr/bin/env bash
# Builds Quellmark and opens its window. Without a display it starts a virtual one (Xvfb) on a
# display number the server picks itself, waits until it is up and says which, so the program can
# be reached with a screenshot tool; the virtual display ends with the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target quellmark
if [ -z "${DISPLAY:-}" ]; then
  xvfb_dir=$(mktemp -d)
  # -displayfd: Xvfb takes the first free display and writes its number once it accepts clients.
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 3>"$xvfb_dir/display" 2>"$xvfb_dir/log" &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$xvfb_dir"' EXIT
  for _ in $(seq 100); do
    grep -q . "$xvfb_dir/display" && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "The virtual display could not start (Xvfb ended); its output:" >&2
      cat "$xvfb_dir/log" >&2
      exit 1
    fi
    sleep 0.1
  done
  if ! grep -q . "$xvfb_dir/display"; then
    echo "The virtual display did not start within 10 seconds; Xvfb's output:" >&2
    cat "$xvfb_dir/log" >&2
    exit 1
  fi
  display=":$(tr -d '[:space:]' <"$xvfb_dir/display")"
  export DISPLAY=$display
  echo "No display was set: Quellmark runs on the virtual display $display (e.g. 'DISPLAY=$display import -window root shot.png')."
fi
./build/quellmark
