#!/usr/bin/env bash
# Builds and runs the coach engine client benchmark.   bench/run-coach-bench.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target coach_bench
build/bench/coach_bench "$@"
