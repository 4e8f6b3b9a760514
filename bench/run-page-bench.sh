#!/usr/bin/env bash
# Runs the page benchmark: sizes, and first paint in the desktop window on a private Xvfb (the
# script starts its own) and in headless Chromium, real page against the placeholder page.
#   bench/run-page-bench.sh [BUILD-DIR] [ROUNDS]      (defaults: build, 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cd "$root"
exec node bench/page/measure.mjs --window "$build" --runs "${2:-7}"
