#!/usr/bin/env bash
# Builds the page into dist/: installs the npm dependencies when the lock file changed, then runs
# the production build.   scripts/build-page.sh STAMP_FILE
set -euo pipefail
cd "$(dirname "$0")/../web"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
npm run build --silent
[ $# -ge 1 ] && touch "$1"
exit 0
