#!/usr/bin/env bash
# Runs a command as on a machine busy elsewhere: its whole process tree (browsers it starts
# included) is stopped for a random time of up to STOP_MS, then runs for RUN_MS, over and over.
# For checking that tests which wait on timers hold with correct code when the CPU comes late.
# Usage: STOP_MS=1200 RUN_MS=150 scripts/busy-machine.sh CMD [ARG...]; exits with CMD's status.
set -u
stop=${STOP_MS:-1200} run=${RUN_MS:-150}
"$@" &
leader=$!

# The leader and every process below it, found afresh each round: new ones keep being started.
tree() {
  ps -e -o pid=,ppid= | awk -v root="$leader" '
    { parent[$1] = $2 }
    END {
      for (pid in parent) {
        up = pid
        while ((up in parent) && up != root && up > 1) up = parent[up]
        if (up == root) print pid
      }
    }'
}
seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

while kill -0 "$leader" 2>/dev/null; do
  pids=$(tree)
  kill -STOP $pids 2>/dev/null
  sleep "$(seconds $((RANDOM * stop / 32768)))"
  kill -CONT $pids 2>/dev/null
  sleep "$(seconds "$run")"
done
wait "$leader"
