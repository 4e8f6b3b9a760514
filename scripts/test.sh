#!/usr/bin/env bash
# Builds everything and runs every test: the page's unit and browser tests, then the native
# tests (unit, loopback stand-ins, X server and the real window under Xvfb) through CTest, then
# the native tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run
# of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/check-layers.sh
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
(
  cd web
  npm run --if-present test
  npm run --if-present test:browser
)
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The same native tests but the window's, built with AddressSanitizer and UndefinedBehaviorSanitizer
# in a folder of their own; the page is the one the build above made. The window test is left
# out: the WebKit processes that do its work are not built with the sanitizers, and it is the
# longest run. Run after the normal run, never beside it: both bind the Live Client Data port.
# The port's lock is the caller's, as for the runs above (flock /tmp/quellmark-port-2999.lock
# bash scripts/test.sh); taking it again here would wait for the caller's own hold forever.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DQUELLMARK_BUILD_PAGE=OFF -DQUELLMARK_BENCH=OFF
cmake --build build-asan -j"$(nproc)" --target lib_tests app_tests coach_tests league_tests capture_tests platform_tests \
  quellmark-url-readings
ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -E '^window_shell_e2e$'

# Every reader of outside input for a few seconds under libFuzzer.
bash scripts/fuzz.sh 5
