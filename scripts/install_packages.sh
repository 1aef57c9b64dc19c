#!/usr/bin/env bash
# Installs the Debian packages named in the lists given (one a line, # starts a comment) that
# are not installed yet, and says which. Safe to run again.
#
#   scripts/install_packages.sh LIST...
set -euo pipefail
cd "$(dirname "$0")/.."

packages=()
for list in "$@"; do
  while read -r p; do [[ -n $p && $p != \#* ]] && packages+=("$p"); done <"$list"
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  echo "Packages: all ${#packages[@]} of $* are installed"
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
