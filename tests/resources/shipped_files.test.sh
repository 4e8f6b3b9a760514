#!/usr/bin/env bash
# The files a build ships beside the executable follow the source tree's at every build, whatever
# target is built: a small project that ships its demo token the way the program's build does, with
# a program and a developer tool that read it, built again after each change of the token's file.
# Each round builds one target: the program alone (as scripts/run.sh does), the tool alone, or all.
set -euo pipefail
repository="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/source/resources"
cat >"$work/source/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(shipped C)
add_executable(program main.c)
add_executable(tool main.c)
include("$repository/cmake/ShippedFiles.cmake")
ship_beside_executable(resources/demo-token.txt program tool)
CMAKE
printf 'int main(void) { return 0; }\n' >"$work/source/main.c"
source_token="$work/source/resources/demo-token.txt"

passed=0
failed=0
# expect WHAT CONTENT: after a build of $target alone, the build's copy holds CONTENT, or is absent
# for "-".
expect() {
  cmake --build "$build" --target "$target" >/dev/null
  local actual="-"
  [[ -e "$build/resources/demo-token.txt" ]] && actual="$(cat "$build/resources/demo-token.txt")"
  if [[ "$actual" == "$2" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: building $target: $1: the build holds '$actual', expected '$2'"
  fi
}

for target in program tool all; do
  build="$work/build-$target"
  rm -rf "$source_token"
  printf 'first\n' >"$source_token"
  cmake -S "$work/source" -B "$build" >/dev/null
  expect "a token present at configure time is shipped" "first"
  rm "$source_token"
  expect "a deleted token is gone after the next build" "-"
  printf 'second\n' >"$source_token"
  expect "a token placed after configuring is shipped by the next build" "second"
  printf 'third\n' >"$source_token"
  expect "a changed token is renewed" "third"
  mkdir -p "$build/resources"
  printf 'by hand\n' >"$build/resources/demo-token.txt"
  expect "a token put by hand into the build's copy is replaced by the source's" "third"
  printf '' >"$source_token"
  expect "an emptied token is shipped empty" ""
  rm "$source_token"
  printf 'by hand\n' >"$build/resources/demo-token.txt"
  expect "a token put by hand into the build's copy is removed when the source has none" "-"
  mkdir "$source_token"
  expect "a folder in the token's place ships nothing" "-"
done

echo "$passed passed, $failed failed"
((failed == 0))
