#!/usr/bin/env bash
# The files a build ships beside the executable follow the source tree's at every build: a small
# project that ships its demo token the way the program's build does, built again after each
# change of the token's file.
set -euo pipefail
repository="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/source/resources"
cat >"$work/source/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(shipped NONE)
include("$repository/cmake/ShippedFiles.cmake")
ship_beside_executable(resources/demo-token.txt)
CMAKE
source_token="$work/source/resources/demo-token.txt"
built_token="$work/build/resources/demo-token.txt"

passed=0
failed=0
# expect WHAT CONTENT: after a build, the build's copy holds CONTENT, or is absent for "-".
expect() {
  cmake --build "$work/build" >/dev/null
  local actual="-"
  [[ -e "$built_token" ]] && actual="$(cat "$built_token")"
  if [[ "$actual" == "$2" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1: the build holds '$actual', expected '$2'"
  fi
}

printf 'first\n' >"$source_token"
cmake -S "$work/source" -B "$work/build" >/dev/null
expect "a token present at configure time is shipped" "first"
rm "$source_token"
expect "a deleted token is gone after the next build" "-"
printf 'second\n' >"$source_token"
expect "a token placed after configuring is shipped by the next build" "second"
printf 'third\n' >"$source_token"
expect "a changed token is renewed" "third"
printf '' >"$source_token"
expect "an emptied token is shipped empty" ""
rm "$source_token"
mkdir "$source_token"
expect "a folder in the token's place ships nothing" "-"

echo "$passed passed, $failed failed"
((failed == 0))
