#!/usr/bin/env bash
# Runs the window shell benchmark on a private Xvfb (the script starts its own). The program's
# page polls 127.0.0.1:2999, so it holds that port's lock.
#   bench/run-shell-bench.sh [BUILD-DIR] [RUNS]      (defaults: build, 5)
set -euo pipefail
source "$(dirname "$0")/runner.sh"
bench_hold_port_lock "$@"
bench_build_dir "${1:-}"
bench_build quellmark webkit_floor paint_probe
cd "$bench_root"
node bench/shell/shell_bench.mjs "$build" "${2:-5}"
