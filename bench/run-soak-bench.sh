#!/usr/bin/env bash
# Runs the memory soak: the private memory (USS) of the program's whole process tree once a
# minute while its page polls a Live Client Data stand-in, beside the bare WebKitGTK window, and
# the growth over the run and after the first minutes. It runs in a network namespace of its own
# (the stand-in listens on that namespace's 127.0.0.1:2999), so it needs no port lock however long
# it runs.
#   bench/run-soak-bench.sh [BUILD-DIR] [MINUTES] [SETTLED-AFTER-MINUTES]   (defaults: build, 30, 3)
set -euo pipefail
source "$(dirname "$0")/runner.sh"
bench_private_network "$@"
bench_build_dir "${1:-}"
bench_build live_client_stand_in quellmark webkit_floor
node "$bench_root/bench/league/memory_soak.mjs" "$build" "${2:-30}" "${3:-3}"
