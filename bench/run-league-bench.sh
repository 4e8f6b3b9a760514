#!/usr/bin/env bash
# Runs the league state benchmark: get_league_state against a bare libcurl GET of the same
# loopback address, and the CPU time of one 2-second polling period in each player state.
# It listens on the game's port 2999, so run it while no league test runs.
#   bench/run-league-bench.sh [BUILD-DIR] [CALLS] [PERIODS]      (default: build 200 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target league_state_bench >/dev/null
"$build/bench/league_state_bench" "${2:-200}" "${3:-5}"
