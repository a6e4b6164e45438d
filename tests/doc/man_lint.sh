#!/bin/sh
# Checks the manual pages the way man and mandoc read them: any warning
# fails.  Ends with 77 (skipped) when neither mandoc nor man-db is there.
# Usage: man_lint.sh PAGE...
set -u
[ $# -gt 0 ] || { echo "usage: $0 PAGE..." >&2; exit 2; }
for page in "$@"; do
  [ -r "$page" ] || { echo "$page: cannot be read" >&2; exit 1; }
done

if command -v mandoc >/dev/null 2>&1; then
  echo "mandoc -T lint -W warning $*"
  # mandoc ends with 0 only when it found nothing at warning level or above.
  mandoc -T lint -W warning "$@"
  exit $?
fi

if command -v man >/dev/null 2>&1 && command -v groff >/dev/null 2>&1; then
  failed=0
  for page in "$@"; do
    echo "man --warnings -l $page"
    msgs=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$msgs" ]; then
      printf '%s\n' "$msgs" >&2
      failed=1
    fi
  done
  exit $failed
fi

echo "SKIPPED: neither mandoc (package mandoc) nor man with groff (packages man-db, groff-base) is installed"
exit 77
