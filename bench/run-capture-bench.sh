#!/usr/bin/env bash
# Runs the capture benchmark on a private Xvfb: a 1920x1080 and a 3840x2160 monitor side by side.
#   bench/run-capture-bench.sh [BUILD-DIR]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
number_file=$(mktemp)
# -displayfd: the server picks a free display number and writes it once it accepts connections.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 5760x2160x24 3>"$number_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$number_file"' EXIT
for _ in $(seq 100); do
  grep -q . "$number_file" && break
  sleep 0.1
done
display=":$(head -n1 "$number_file")"
[[ $display != ":" ]] || { echo "Xvfb did not start" >&2; exit 1; }
xrandr -d "$display" --setmonitor hd 1920/508x1080/286+0+0 screen >/dev/null
xrandr -d "$display" --setmonitor uhd 3840/1016x2160/572+1920+0 none >/dev/null
DISPLAY=$display "$build/bench/capture_bench"
