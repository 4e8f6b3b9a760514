#!/usr/bin/env bash
# Builds everything and runs every test: the page's unit and browser tests, then the native
# tests (unit, loopback stand-ins, X server and the real window under Xvfb) through CTest.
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
