#!/usr/bin/env bash
# Builds the DOS program, build-dos/TRAX.EXE, and runs its suite in a
# headless DOSBox (tests/dos).  Installs what it needs from Debian's
# packages first.  Exits non-zero when the build or a case fails.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ make binutils nasm dosbox python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

make -s -C src/platform/dos OUT="$PWD/build-dos" -j"$(nproc)"
python3 tests/dos/harness.py \
  --exe build-dos/TRAX.EXE \
  --platform-test build-dos/PLATEST.EXE \
  --keys build-dos/KEYS.COM \
  --report build-dos/SYS-REPORT.txt
