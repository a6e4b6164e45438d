#!/usr/bin/env bash
# Builds the DOS program, build-dos/TRAX.EXE, and runs its suite in a
# headless DOSBox (tests/dos).  Installs what it needs from Debian's
# packages first.  Exits non-zero when the build or a case fails.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh g++ make binutils nasm dosbox python3

make -s -C src/platform/dos OUT="$PWD/build-dos" -j"$(nproc)"
python3 tests/dos/harness.py \
  --exe build-dos/TRAX.EXE \
  --platform-test build-dos/PLATEST.EXE \
  --keys build-dos/KEYS.COM \
  --report build-dos/SYS-REPORT.txt
