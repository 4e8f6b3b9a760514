#!/usr/bin/env bash
# This build ships the demo token with every build of the program and of the developer tool, each
# built alone as scripts/run.sh builds the program: asked what such a build would run, the build
# tool names the step that brings build/resources/demo-token.txt in line with the source tree's.
# Only asked, never built: a build here would rebuild whatever sources changed since (binaries
# other tests run) and would rewrite the build's copy of a developer's token.
# Arguments: the build folder, its generator and its build tool.
set -euo pipefail
build="$1"
generator="$2"
build_tool="$3"

failed=0
for target in quellmark quellmark-invoke; do
  case "$generator" in
    # Going on past a step that needs a file only an earlier step would make (a generator not yet
    # built), so every step is named.
    "Unix Makefiles") steps="$("$build_tool" -C "$build" -n -k "$target" 2>&1 || true)" ;;
    Ninja) steps="$("$build_tool" -C "$build" -t commands "$target")" ;;
    *)
      echo "SKIPPED: the build tool of $generator is not asked here"
      exit 77
      ;;
  esac
  if grep -qF -- "-DDESTINATION=$build/resources/demo-token.txt" <<<"$steps"; then
    echo "building $target alone ships the demo token"
  else
    failed=1
    echo "FAILED: building $target alone leaves build/resources/demo-token.txt as an earlier build left it"
  fi
done
((failed == 0))
