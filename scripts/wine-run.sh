#!/usr/bin/env bash
# Runs a Windows program under Wine, for ctest (CMAKE_CROSSCOMPILING_EMULATOR)
# and scripts/win.sh: WINEPREFIX must name the prefix to use (win.sh makes a
# fresh one); Wine's own "wine:" lines are taken off standard error.
set -uo pipefail
: "${WINEPREFIX:?WINEPREFIX names the Wine prefix to run in}"
export WINEPREFIX WINEDEBUG=-all
WINE="${WINE:-/usr/lib/wine/wine64}"
exec 3>&2
"$WINE" "$@" 2> >(grep -v '^wine: ' >&3)
status=$?
wait
exit $status
