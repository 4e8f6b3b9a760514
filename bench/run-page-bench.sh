#!/usr/bin/env bash
# Runs the page benchmark: sizes, navigation → screen still in the program's own window on a
# private Xvfb (the real page against a second program build that embeds the placeholder page),
# and navigation → first contentful paint in headless Chromium. The page polls 127.0.0.1:2999,
# so it holds that port's lock.
#   bench/run-page-bench.sh [BUILD-DIR] [RUNS]      (defaults: build, 5)
# The placeholder's program is built in BUILD-DIR-placeholder (configured on first use).
set -euo pipefail
source "$(dirname "$0")/runner.sh"
bench_hold_port_lock "$@"
bench_build_dir "${1:-}"
bench_build quellmark paint_probe navigation_mark
placeholder_build="$build-placeholder"
placeholder_dist="$placeholder_build/placeholder-dist"
mkdir -p "$placeholder_build"
node "$bench_root/bench/page/build_placeholder.mjs" "$placeholder_dist"
if [[ ! -f $placeholder_build/CMakeCache.txt ]]; then
  build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  cmake -S "$bench_root" -B "$placeholder_build" -DCMAKE_BUILD_TYPE="${build_type:-RelWithDebInfo}" \
    -DQUELLMARK_BUILD_PAGE=OFF -DQUELLMARK_PAGE_DIST="$placeholder_dist" -DQUELLMARK_TESTS=OFF -DQUELLMARK_BENCH=OFF >/dev/null
fi
build=$placeholder_build bench_build quellmark
cd "$bench_root"
node bench/page/measure.mjs --window "$build" --placeholder-window "$placeholder_build" --runs "${2:-5}"
