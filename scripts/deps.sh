#!/usr/bin/env bash
# Installs Debian packages that are missing: the ones given as arguments, or
# without arguments what building and testing trax needs.  Uses sudo when
# not root.
set -euo pipefail
packages=("$@")
[ ${#packages[@]} -gt 0 ] || packages=(g++ make cmake libgtest-dev pkg-config libinih-dev mandoc dpkg-dev file)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
