#!/usr/bin/env bash
# Builds the Windows program, build-win/trax.exe (a static 64-bit console
# program, cross-built with MinGW-w64) with its message files beside it,
# and runs its suite under Wine: the platform's unit tests through ctest,
# the shared case table of tests/dos/cases.py (harness.py --wine) and the
# Windows-only cases (tests/win/cases.py).  Installs what it needs from
# Debian's packages first.  Exits non-zero when the build or a case fails.
#
#     scripts/win.sh               build and test
#     scripts/win.sh --build-only  build build-win/trax.exe and the message files only
#                                  (a packager's build: warnings are not errors)
#
# Wine runs in a fresh prefix made under build-win for this run and removed
# at its end.  Its drive Z: (the whole file system) is taken away before
# any test runs; the cases map their drives to temporary directories.
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=0
[ "${1:-}" = "--build-only" ] && build_only=1

packages=(cmake make g++ python3 mingw-w64 g++-mingw-w64-x86-64-posix googletest)
[ $build_only -eq 1 ] || packages+=(wine64)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" >/dev/null
fi

# The Linux build's flags (scripts/package.sh exports Debian's) are for
# the host's compiler and linker, not for MinGW's.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTRAX_TESTS=$([ $build_only -eq 1 ] && echo OFF || echo ON) \
  -DTRAX_WERROR=$([ $build_only -eq 1 ] && echo OFF || echo ON) "${launcher[@]}" >/dev/null
if [ $build_only -eq 1 ]; then
  cmake --build build-win --target trax -j"$(nproc)"
  ls build-win/trax.exe build-win/TRAX.MSG build-win/TRAX_DE.MSG
  exit 0
fi
cmake --build build-win -j"$(nproc)"

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINEDEBUG=-all
WINEPREFIX=$(mktemp -d "$PWD/build-win/wine.XXXXXX")
export WINEPREFIX
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
"$WINE" wineboot -i >/dev/null 2>&1 || true
"$WINESERVER" -w
rm -f "$WINEPREFIX/dosdevices/z:"
[ ! -e "$WINEPREFIX/dosdevices/z:" ]

# The Linux program too, which the Windows cases compare the system report
# with (the same profile must give the same emulated PC).
cmake -S . -B build-win/linux -DCMAKE_BUILD_TYPE=Release -DTRAX_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build build-win/linux --target trax -j"$(nproc)" >/dev/null

ctest --test-dir build-win --output-on-failure -j4
python3 tests/dos/harness.py --wine build-win/trax.exe
python3 tests/win/cases.py --exe build-win/trax.exe --linux build-win/linux/trax
