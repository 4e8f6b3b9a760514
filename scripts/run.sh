#!/usr/bin/env bash
# Builds Quellmark and opens its window. Without a display it starts a virtual one (Xvfb) and
# says so, so the program can be reached with a screenshot tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target quellmark
if [ -z "${DISPLAY:-}" ]; then
  display=:77
  Xvfb "$display" -noreset -screen 0 1920x1080x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
  sleep 1
  export DISPLAY=$display
  echo "No display was set: Quellmark runs on the virtual display $display (e.g. 'DISPLAY=$display import -window root shot.png')."
fi
./build/quellmark
