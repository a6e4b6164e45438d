#!/usr/bin/env bash
# Builds the DOS program, build-dos/TRAX.EXE, and runs its suite in a
# headless DOSBox (tests/dos).  Installs what it needs from Debian's
# packages first.  Exits non-zero when the build or a case fails.
#
#   scripts/dos.sh                the build and the DOSBox suite
#   scripts/dos.sh --build-only   the build alone (TRAX.EXE and TRAX.MSG in
#                                 build-dos/), without DOSBox
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=0
case "${1:-}" in
  "") ;;
  --build-only) build_only=1 ;;
  *) echo "usage: scripts/dos.sh [--build-only]" >&2; exit 2 ;;
esac

if [ "$build_only" -eq 1 ]; then
  scripts/deps.sh g++ make binutils nasm
else
  scripts/deps.sh g++ make binutils nasm dosbox python3
fi

make -s -C src/platform/dos OUT="$PWD/build-dos" -j"$(nproc)"
[ "$build_only" -eq 1 ] && exit 0
python3 tests/dos/harness.py \
  --exe build-dos/TRAX.EXE \
  --platform-test build-dos/PLATEST.EXE \
  --keys build-dos/KEYS.COM \
  --report build-dos/SYS-REPORT.txt
