# Shared by the bench/run-*.sh runners (sourced): one argument convention, one build step and
# the Live Client Data port's lock.
#   bench/run-NAME.sh [BUILD-DIR] [COUNTS...]      BUILD-DIR defaults to build/ at the root
# The build folder is configured (RelWithDebInfo) when it has no cache yet, then the runner's
# targets are built with QUELLMARK_BENCH_JOBS jobs (default 3: the machine is shared).

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Sets `build` to the absolute build folder named by the first argument, or the default.
bench_build_dir() {
  build=${1:-$bench_root/build}
  mkdir -p "$build"
  build=$(cd "$build" && pwd)
}

# Configures `build` when needed and builds the given targets.
bench_build() {
  [[ -f $build/CMakeCache.txt ]] || cmake -S "$bench_root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"${QUELLMARK_BENCH_JOBS:-3}" --target "$@" >/dev/null
}

# Runs the rest of this runner under the lock of 127.0.0.1:2999: a runner whose program or page
# polls that port, or that listens on it, must not run beside the tests that use it. Call with
# the runner's own arguments; it re-runs the runner holding the lock. A runner started under a
# lock its caller already holds (`flock /tmp/quellmark-port-2999.lock bench/run-...`) goes on.
bench_port_lock=/tmp/quellmark-port-2999.lock
bench_hold_port_lock() {
  [[ -n ${QUELLMARK_PORT_2999_LOCK_HELD:-} ]] && return
  export QUELLMARK_PORT_2999_LOCK_HELD=1
  bench_caller_holds_lock && return
  exec flock "$bench_port_lock" bash "$0" "$@"
}

# True when this process or one of its callers holds the lock (by /proc/locks).
bench_caller_holds_lock() {
  [[ -e $bench_port_lock ]] || return 1
  local inode holders pid=$$
  inode=$(stat -c %i "$bench_port_lock")
  holders=" $(awk -v tail=":$inode\$" '$2 == "FLOCK" && $6 ~ tail { printf "%s ", $5 }' /proc/locks)"
  while [[ $pid -gt 1 ]]; do
    [[ $holders == *" $pid "* ]] && return 0
    pid=$(ps -o ppid= -p "$pid" | tr -d ' ')
    [[ -n $pid ]] || return 1
  done
  return 1
}

# Starts a private Xvfb (the display number is the server's own pick) and sets `display`; the
# server stops when the runner exits. Extra arguments go to Xvfb.
bench_start_xvfb() {
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -noreset -nolisten tcp "$@" 3>"$number_file" 2>/dev/null &
  bench_xvfb=$!
  trap 'kill "$bench_xvfb" 2>/dev/null; wait "$bench_xvfb" 2>/dev/null' EXIT
  for _ in $(seq 100); do
    grep -q . "$number_file" && break
    sleep 0.1
  done
  display=":$(head -n1 "$number_file")"
  rm -f "$number_file"
  [[ $display != ":" ]] || { echo "Xvfb did not start" >&2; exit 1; }
}

# Runs the rest of this runner in a network namespace of its own, with only its own loopback up:
# a long runner whose program or page polls 127.0.0.1:2999 then shares that port with nothing
# else on the machine and needs no lock. Call with the runner's own arguments (needs root, or
# user namespaces: `unshare -n`).
bench_private_network() {
  [[ -n ${QUELLMARK_PRIVATE_NETWORK:-} ]] && return
  export QUELLMARK_PRIVATE_NETWORK=1
  exec unshare -n bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
}
