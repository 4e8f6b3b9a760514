#!/usr/bin/env bash
# Runs the window shell benchmark on a private Xvfb (the script starts its own).
#   bench/run-shell-bench.sh [BUILD-DIR] [ROUNDS]      (defaults: build, 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cd "$root"
exec node bench/shell/shell_bench.mjs "$build" "${2:-7}"
