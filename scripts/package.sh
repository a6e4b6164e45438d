#!/usr/bin/env bash
# Builds the Debian package of trax in build-pkg/ and tries it out.
#
# First it installs what building needs and lintian, with apt-get (through
# sudo when not root), as scripts/deps.sh does.  The programs are built as
# Debian builds them: dpkg-buildflags with every hardening feature on
# (fortified functions, stack protector, read-only relocations bound at
# start, PIE).  lintian must find no error and no warning in the package.
# Then the package is unpacked into a throw-away root (dpkg -x; it is not
# installed on this machine), its trax must page its help and end with 1
# when it runs without arguments, and its manual pages must format.
#
# The package names its maintainer from TRAX_MAINTAINER ("Name <address>"),
# or DEBFULLNAME and DEBEMAIL, when set.
#
# Beside the .deb it makes the zip packages of the other platforms, with
# the version and maintainer of the .deb (see make_zips below):
#   build-pkg/trax-VERSION-dos.zip    a FreeDOS package of build-dos/TRAX.EXE
#                                     (scripts/dos.sh --build-only makes it)
#   build-pkg/trax-VERSION-win64.zip  trax.exe and its message files, from
#                                     scripts/win.sh --build-only (build-win/)
#                                     or the directory --win-build DIR names;
#                                     without either it is left out
# and checks them with tests/pkg/check_zips.py.
#
#   scripts/package.sh [--zips-only] [--win-build DIR]
# --zips-only leaves out the .deb (the zips alone, quickly).
set -euo pipefail
cd "$(dirname "$0")/.."
zips_only=0
win_build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --zips-only) zips_only=1 ;;
    --win-build) [ $# -ge 2 ] || { echo "--win-build needs a directory" >&2; exit 2; }
                 win_build=$(cd "$2" && pwd); shift ;;
    *) echo "usage: scripts/package.sh [--zips-only] [--win-build DIR]" >&2; exit 2 ;;
  esac
  shift
done
scripts/deps.sh
scripts/deps.sh lintian zip unzip python3
build=build-pkg
maintainer=()
if [ -n "${TRAX_MAINTAINER:-}" ]; then
  maintainer=(-DTRAX_MAINTAINER="$TRAX_MAINTAINER")
elif [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
  maintainer=(-DTRAX_MAINTAINER="$DEBFULLNAME <$DEBEMAIL>")
fi
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

# DOS text: every line ends with CR LF (bytes as they are, whatever the locale).
crlf() { LC_ALL=C sed 's/\r*$/\r/' "$@"; }

# The zip packages, in $build, with the version and the maintainer of the
# .deb (from CPack's configuration of the build).  Every file carries the
# time of the last commit (or SOURCE_DATE_EPOCH), written as UTC, and the
# entries are given in a fixed order without Unix extras (zip -X): the same
# tree makes the same zip.
make_zips() {
  local version maintainer_name author epoch entered
  version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
  maintainer_name=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_MAINTAINER "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
  author=$(sed -n 's/^Copyright: [0-9-]* //p' pkg/copyright | head -n 1)
  epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
  entered=$(date -u -d "@$epoch" +%Y-%m-%d)
  if [ -z "$version" ] || [ -z "$maintainer_name" ] || [ -z "$author" ]; then
    echo "FAIL: no version, maintainer or author for the zips" >&2
    exit 1
  fi
  local top=$PWD dos_zip="$PWD/$build/trax-$version-dos.zip" win_zip="$PWD/$build/trax-$version-win64.zip"
  local check=(python3 tests/pkg/check_zips.py --version "$version")

  # The FreeDOS package: the program and its message files in BIN, the
  # documents in DOC\TRAX (the README in code page 437), the package's LSM
  # entry in APPINFO; 8.3 names in upper case, entries marked as made on
  # DOS (zip -k), as FreeDOS's packages are made.
  scripts/dos.sh --build-only
  local stage="$build/zip-dos"
  rm -rf "$stage" "$dos_zip"
  mkdir -p "$stage/APPINFO" "$stage/BIN" "$stage/DOC/TRAX"
  cp build-dos/TRAX.EXE "$stage/BIN/"
  local msgs=()
  for m in build-dos/TRAX*.MSG; do
    cp "$m" "$stage/BIN/"
    msgs+=("BIN/$(basename "$m")")
  done
  iconv -f UTF-8 -t CP437//TRANSLIT README.md | crlf >"$stage/DOC/TRAX/README.TXT"
  crlf LICENSE >"$stage/DOC/TRAX/LICENSE.TXT"
  printf '%s\r\n' \
    "Begin3" \
    "Title:          trax" \
    "Version:        $version" \
    "Entered-date:   $entered" \
    "Description:    Walks directory trees on DOS drives and lists, prints or" \
    "                runs a command on every file that matches a pattern" \
    "Keywords:       file, directory, tree, walk, find, batch, command" \
    "Author:         $author" \
    "Maintained-by:  $maintainer_name" \
    "Platforms:      DOS 3.0 or later on a 386 or later" \
    "Copying-policy: MIT License (DOC\\TRAX\\LICENSE.TXT)" \
    "End" >"$stage/APPINFO/TRAX.LSM"
  find "$stage" -exec touch -d "@$epoch" {} +
  (cd "$stage" && TZ=UTC zip -q -9 -k -X "$dos_zip" \
     APPINFO/ APPINFO/TRAX.LSM BIN/ BIN/TRAX.EXE "${msgs[@]}" \
     DOC/ DOC/TRAX/ DOC/TRAX/LICENSE.TXT DOC/TRAX/README.TXT)
  check+=(--dos "$dos_zip" --dos-build build-dos)

  # The Windows package: trax.exe with its message files beside it, as the
  # Windows build names them (TRAX.MSG, TRAX_DE.MSG: no directories, the
  # build's own subdirectories hold no part of the package), all text as
  # CR LF; the README and the licence as .txt.
  if [ -z "$win_build" ] && [ -x scripts/win.sh ]; then
    scripts/win.sh --build-only
    win_build="$top/build-win"
  fi
  rm -f "$win_zip"
  if [ -n "$win_build" ]; then
    stage="$build/zip-win"
    rm -rf "$stage"
    mkdir -p "$stage"
    cp "$win_build/trax.exe" "$stage/"
    local entries=(trax.exe) name
    for m in "$win_build"/*; do
      name=${m#"$win_build"/}
      case "$(printf '%s' "$name" | tr a-z A-Z)" in TRAX*.MSG) ;; *) continue ;; esac
      [ -f "$m" ] || continue
      crlf "$m" >"$stage/$name"
      entries+=("$name")
    done
    crlf README.md >"$stage/README.txt"
    crlf LICENSE >"$stage/LICENSE.txt"
    entries+=(README.txt LICENSE.txt)
    find "$stage" -exec touch -d "@$epoch" {} +
    (cd "$stage" && TZ=UTC zip -q -9 -X -D "$win_zip" "${entries[@]}")
    check+=(--win "$win_zip" --win-build "$win_build")
  else
    echo "== no Windows build (no scripts/win.sh, no --win-build): trax-$version-win64.zip left out"
  fi

  echo "== the zips"
  python3 tests/pkg/check_zips_test.py
  "${check[@]}"
  run_dos_zip "$dos_zip"
  if [ -n "$win_build" ]; then
    run_win_zip "$win_zip"
  fi
}

# The DOS package unpacked as a drive C: of DOSBox, when DOSBox is there,
# and C:\BIN\TRAX.EXE run from C:\ without arguments: it must find
# BIN\TRAX.MSG beside it, page its help and end with 1.  Its exit code is
# written by a chain of IF ERRORLEVEL; each line appends (>>), because DOS
# opens a line's redirection before it tests the line's IF.
run_dos_zip() {
  if [ "${CI:-}" = "true" ]; then
    scripts/deps.sh dosbox
  fi
  if ! command -v dosbox >/dev/null; then
    echo "no dosbox: the unpacked TRAX.EXE is not run"
    return 0
  fi
  local dir="$PWD/$build/dos-unpacked" code k
  rm -rf "$dir"
  mkdir -p "$dir/c" "$dir/x" "$dir/home"
  unzip -q "$1" -d "$dir/c"
  : >"$dir/x/EMPTY.IN"
  {
    printf '%s\r\n' "@ECHO OFF" "C:" "CD \\" "C:\\BIN\\TRAX.EXE <X:\\EMPTY.IN >X:\\HELP.OUT"
    for k in $(seq 0 12); do
      printf 'IF ERRORLEVEL %d IF NOT ERRORLEVEL %d ECHO %d>>X:\\CODE.OUT\r\n' "$k" $((k + 1)) "$k"
    done
    printf '%s\r\n' "IF ERRORLEVEL 255 ECHO 255>>X:\\CODE.OUT"
  } >"$dir/x/RUN.BAT"
  printf '%s\n' "[sdl]" "output=surface" "[cpu]" "cycles=max" "[mixer]" "nosound=true" \
    "[autoexec]" "mount c $dir/c" "mount x $dir/x" "CALL X:\\RUN.BAT" "exit" >"$dir/dosbox.conf"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$dir/home" TZ=UTC \
    timeout 60 dosbox -conf "$dir/dosbox.conf" </dev/null >"$dir/dosbox.log" 2>&1 || true
  code=$(tr -d '\r' <"$dir/x/CODE.OUT" 2>/dev/null || echo none)
  tr -d '\r' <"$dir/x/HELP.OUT" 2>/dev/null | head -n 5 || true
  if [ "$code" = 11 ]; then
    echo "FAIL: the unpacked TRAX.EXE did not find BIN\\TRAX.MSG" >&2
    exit 1
  fi
  if [ "$code" != 1 ] || ! tr -d '\r' <"$dir/x/HELP.OUT" | grep -q 'TRAX drive:\\path\\pattern'; then
    echo "FAIL: the unpacked TRAX.EXE without arguments ended with $code, not 1 with its help" >&2
    exit 1
  fi
  echo "the unpacked TRAX.EXE in DOSBox: ok"
}

# The Windows package unpacked and its trax.exe run under Wine, when Wine
# is there: without arguments it must find its message file beside it,
# page its help and end with 1.
run_win_zip() {
  local wine=/usr/lib/wine/wine64
  if [ "${CI:-}" = "true" ]; then
    scripts/deps.sh wine64
  fi
  if [ ! -x "$wine" ]; then
    echo "no $wine: the unpacked trax.exe is not run"
    return 0
  fi
  local dir="$PWD/$build/win-unpacked" help code
  rm -rf "$dir"
  mkdir -p "$dir/app" "$dir/c"
  unzip -q "$1" -d "$dir/app"
  set +e
  help=$(cd "$dir/app" && WINEPREFIX="$dir/prefix" WINEDEBUG=-all TRAX_DRIVES="C=$dir/c" \
         "$wine" trax.exe </dev/null 2>/dev/null)
  code=$?
  WINEPREFIX="$dir/prefix" /usr/lib/wine/wineserver -k 2>/dev/null
  set -e
  help=$(printf '%s\n' "$help" | tr -d '\r')
  printf '%s\n' "$help" | head -n 5
  if [ "$code" -eq 11 ]; then
    echo "FAIL: the unpacked trax.exe did not find its message file" >&2
    exit 1
  fi
  if [ "$code" -ne 1 ] || ! printf '%s\n' "$help" | grep -q 'TRAX drive:\\path\\pattern'; then
    echo "FAIL: the unpacked trax.exe without arguments ended with $code, not 1 with its help" >&2
    exit 1
  fi
  echo "the unpacked trax.exe under Wine: ok"
}

# A fresh configure, so that the flags above are the ones in the cache
# (for the zips alone, the cache is kept when there is one).
[ "$zips_only" -eq 1 ] || rm -rf "$build"
cmake -S . -B "$build" -DTRAX_TESTS=OFF -DCMAKE_BUILD_TYPE=None "${maintainer[@]}" >/dev/null
if [ "$zips_only" -eq 1 ]; then
  make_zips
  exit 0
fi
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB)
deb=$(ls -t "$build"/trax_*.deb | head -n 1)
echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

# Errors and warnings fail; so do the hints (info level) that the programs
# lack a hardening feature or keep sections Debian strips.
echo "== lintian"
set +e
report=$(lintian -EvIL +pedantic --fail-on error,warning "$deb" 2>&1)
code=$?
set -e
printf '%s\n' "$report" | grep -v '^N:' || true
if [ "$code" -ne 0 ]; then
  echo "FAIL: lintian found errors or warnings in $deb" >&2
  exit 1
fi
if printf '%s\n' "$report" | grep -qE '^[EWI]: trax: (hardening-|binary-has-unneeded-section)'; then
  echo "FAIL: the programs are not built or stripped as Debian builds them" >&2
  exit 1
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

# The help comes from the message file in usr/share/trax, found from
# usr/bin; with input at its end, every pause goes on by a page.
set +e
help=$(TRAX_DRIVES="C=$root" LC_ALL=C "$root/usr/bin/trax" </dev/null)
code=$?
set -e
printf '%s\n' "$help" | head -n 5
if [ "$code" -eq 11 ]; then
  echo "FAIL: the unpacked trax did not find usr/share/trax/TRAX.MSG" >&2
  exit 1
fi
if [ "$code" -ne 1 ]; then
  echo "FAIL: trax without arguments ended with $code, not 1" >&2
  exit 1
fi
if ! printf '%s\n' "$help" | grep -q 'TRAX drive:\\path\\pattern'; then
  echo "FAIL: trax without arguments did not show its help" >&2
  exit 1
fi
# Under a German locale the installed trax speaks German: the first line
# without arguments is the German file's m00 (plain ASCII, so it reads the
# same whether or not the machine has the de_DE.UTF-8 locale).
german=$(grep -a '^m00 ' msg/TRAX_DE.MSG | cut -c5- | tr -d '\r')
set +e
first=$(TRAX_DRIVES="C=$root" LC_ALL= LANG=de_DE.UTF-8 "$root/usr/bin/trax" </dev/null | head -n 1)
set -e
if [ "$first" != "$german" ]; then
  echo "FAIL: under LANG=de_DE.UTF-8 trax said \"$first\", not \"$german\"" >&2
  exit 1
fi
echo "German under a German locale: ok"
if [ -x "$root/usr/bin/trax-cmd" ]; then
  "$root/usr/bin/trax-cmd" /? >/dev/null
fi

for page in "$root"/usr/share/man/man1/*.1* "$root"/usr/share/man/man5/*.5*; do
  MANWIDTH=80 man -l "$page" >/dev/null
  echo "man -l $(basename "$page"): ok"
done

# In CI (as root) the package is also installed once on the machine, run
# from /usr/bin, and removed again.
if [ "${CI:-}" = "true" ] && [ "$(id -u)" -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
  set +e
  TRAX_DRIVES="C=$root" LC_ALL=C /usr/bin/trax </dev/null >/dev/null
  code=$?
  set -e
  dpkg -r trax >/dev/null
  if [ "$code" -ne 1 ]; then
    echo "FAIL: the installed trax without arguments ended with $code, not 1" >&2
    exit 1
  fi
  echo "installed, run and removed: ok"
fi
echo "== $deb: ok"

make_zips
