#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quellmark needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
packages=(
  # native build
  build-essential cmake pkg-config git
  libwebkit2gtk-4.1-dev libgtk-3-dev
  libcurl4-openssl-dev nlohmann-json3-dev libasio-dev libbrotli-dev
  libpng-dev libspng-dev libx11-dev libxrandr-dev libxext-dev
  libxcb1-dev libxcb-randr0-dev libxcb-shm0-dev
  # the page's first text font (its look and its first paint: missing families are searched for)
  fonts-inter
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libxdamage-dev
  xvfb xauth x11-xserver-utils x11-utils xdotool imagemagick
  webkit2gtk-driver chromium openssl procps ca-certificates
  # fuzz targets: clang with libFuzzer and the sanitizers' runtime, and lld, whose dropping of
  # unused sections spares the targets the libraries of code they never call
  clang libclang-rt-14-dev lld
)
missing=()
# The page build needs Node.js with npm; the machine image may bring its own build of both.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
