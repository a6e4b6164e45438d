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
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/deps.sh lintian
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
# A fresh configure, so that the flags above are the ones in the cache.
rm -rf "$build"
cmake -S . -B "$build" -DTRAX_TESTS=OFF -DCMAKE_BUILD_TYPE=None "${maintainer[@]}" >/dev/null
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
