#!/bin/bash
# Runs a Windows program under wine for the tests (the cross build's
# emulator). About 1 start-up in 2,000 wine ends the program with status 1
# before it has run at all: within a few milliseconds, having written
# nothing. A test never ends so (a test program writes before it exits), so
# on exactly that signature, and only then, the program is run once more,
# saying so on standard error.
Wine=${Q9_WINE:-/usr/lib/wine/wine64}
Output=$(mktemp)
Errors=$(mktemp)
trap 'rm -f "$Output" "$Errors"' EXIT
Started=$(date +%s%N)
"$Wine" "$@" >"$Output" 2>"$Errors"
Status=$?
Took=$((($(date +%s%N) - Started) / 1000000))
if [ "$Status" -eq 1 ] && [ ! -s "$Output" ] && [ ! -s "$Errors" ] && [ "$Took" -lt 100 ]; then
  echo "wine-run: $1 ended with status 1 in $Took ms with no output, wine's start-up fault: running it again" >&2
  "$Wine" "$@"
  exit $?
fi
cat "$Output"
cat "$Errors" >&2
exit "$Status"
