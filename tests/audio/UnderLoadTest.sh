#!/usr/bin/env bash
# Runs a command with one busy process per core beside it, and returns the
# command's status. The busy processes are this script's own children and
# end with it.   usage: UnderLoadTest.sh COMMAND [ARGS...]
set -euo pipefail
busy=()
stop() { for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap stop EXIT
for _ in $(seq "$(nproc)"); do
  bash -c 'while :; do :; done' &
  busy+=("$!")
done
"$@"
