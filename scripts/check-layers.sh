#!/usr/bin/env bash
# Prints the folder-level include edges of src/ and fails when they form a cycle or when an
# include runs against the layer order: main → platform → app → league, coach, capture → lib.
# The platform layer sits above app because it implements the seams app and the subsystems
# declare; the three subsystems do not include each other.
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
  case $1 in
    lib) echo 0 ;;
    league | coach | capture) echo 1 ;;
    app) echo 2 ;;
    platform) echo 3 ;;
    main) echo 4 ;;
    *) echo "unknown folder $1" >&2; return 1 ;;
  esac
}

# "from to" for every include of another folder's header; main.cpp is the folder "main".
edges=$(grep -rEo --include='*.hpp' --include='*.cpp' --include='*.in' '^#include "[a-z_]+/' . |
  sed -E 's|^\./||; s|^main\.cpp:|main/main.cpp:|; s|^([a-z_]+)/[^:]*:#include "([a-z_]+)/$|\1 \2|' |
  awk '$1 != $2' | sort | uniq -c | awk '{print $2, $3, $1}')

status=0
while read -r from to count; do
  [[ -n $from ]] || continue
  from_rank=$(rank "$from") && to_rank=$(rank "$to") || { status=1; continue; }
  if ((from_rank > to_rank)); then
    printf '  %-9s -> %-9s %3d includes\n' "$from" "$to" "$count"
  else
    printf '  %-9s -> %-9s %3d includes   AGAINST THE LAYER ORDER\n' "$from" "$to" "$count"
    status=1
  fi
done <<<"$edges"

if ! awk '{print $1, $2}' <<<"$edges" | tsort >/dev/null 2>/tmp/check-layers.$$; then
  echo "include cycle between folders:" >&2
  cat /tmp/check-layers.$$ >&2
  status=1
fi
rm -f /tmp/check-layers.$$
((status == 0)) && echo "layers: no cycle, every include runs downwards"
exit $status
