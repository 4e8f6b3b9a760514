#!/usr/bin/env bash
# Runs the coach engine client benchmark: send_coach_request against a bare libcurl POST and
# against the same POST made on a runtime worker and handed back, then 50 requests in flight.
#   bench/run-coach-bench.sh [BUILD-DIR] [RUNS] [ROUNDS]      (defaults: build, 5, 100)
set -euo pipefail
source "$(dirname "$0")/runner.sh"
bench_build_dir "${1:-}"
bench_build coach_bench
"$build/bench/coach_bench" "${2:-5}" "${3:-100}"
