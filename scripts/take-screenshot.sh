#!/usr/bin/env bash
# Saves a picture of the window, as it first shows the embedded page, to docs/screenshot.png (or
# the given file). Runs the built program on a private Xvfb with fresh page storage.
#   scripts/take-screenshot.sh [FILE] [BUILD-DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs/screenshot.png}
build=${2:-$root/build}
home=$(mktemp -d)
number_file=$home/display
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1920x1080x24 3>"$number_file" 2>/dev/null &
server=$!
program=
trap '[ -n "$program" ] && kill "$program" 2>/dev/null; kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$home"' EXIT
for _ in $(seq 100); do
  grep -q . "$number_file" && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$number_file")" XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
"$build/quellmark" &
program=$!
window=$(xdotool search --sync --onlyvisible --name '^Quellmark Desktop$' | head -n1)
sleep 3  # the page's first render and its start-up calls
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "saved $out"
