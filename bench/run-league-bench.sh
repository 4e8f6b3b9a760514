#!/usr/bin/env bash
# Runs the league state benchmark: get_league_state against a bare libcurl GET of the same
# loopback address, the native side's CPU time per polling period, and the CPU time of the whole
# program (every process of its tree) per minute in its window on a private Xvfb, idle and while
# the page polls a Live Client Data stand-in, measured from 20 s after each start. It listens on the game's port 2999 and its page
# polls it, so it holds that port's lock.
#   bench/run-league-bench.sh [BUILD-DIR] [RUNS] [CALLS] [PERIODS] [SECONDS]
#   (defaults: build, 3, 100, 3, 30)
set -euo pipefail
source "$(dirname "$0")/runner.sh"
bench_hold_port_lock "$@"
bench_build_dir "${1:-}"
bench_build league_state_bench live_client_stand_in process_cpu quellmark webkit_floor
"$build/bench/league_state_bench" "${2:-3}" "${3:-100}" "${4:-3}"
echo
node "$bench_root/bench/league/tree_cpu.mjs" "$build" "${2:-3}" "${5:-30}"
