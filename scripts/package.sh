#!/usr/bin/env bash
# Builds the Debian package of trax in build-pkg/ and tries it out: the
# package is unpacked into a throw-away root (dpkg -x, nothing is installed
# on this machine), its trax must page its help and end with 1 when it runs
# without arguments, and its manual page must format.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=build-pkg
cmake -S . -B "$build" -DTRAX_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB)
deb=$(ls -t "$build"/trax_*.deb | head -n 1)
echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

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
if [ -x "$root/usr/bin/trax-cmd" ]; then
  "$root/usr/bin/trax-cmd" /? >/dev/null
fi

for page in "$root"/usr/share/man/man1/*.1*; do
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
