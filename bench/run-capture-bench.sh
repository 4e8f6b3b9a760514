#!/usr/bin/env bash
# Runs the capture benchmark on a private Xvfb: a 1920x1080 and a 3840x2160 monitor side by side.
#   bench/run-capture-bench.sh [BUILD-DIR] [RUNS]      (defaults: build, 5)
set -euo pipefail
source "$(dirname "$0")/runner.sh"
bench_build_dir "${1:-}"
bench_build capture_bench
bench_start_xvfb -screen 0 5760x2160x24
xrandr -d "$display" --setmonitor hd 1920/508x1080/286+0+0 screen >/dev/null
xrandr -d "$display" --setmonitor uhd 3840/1016x2160/572+1920+0 none >/dev/null
DISPLAY=$display "$build/bench/capture_bench" "${2:-5}"
