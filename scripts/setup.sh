#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages), then configures and builds into
# build/. Safe to run again: it installs only what is missing and rebuilds only what changed.
# The build treats a compiler warning as an error and runs clang-tidy (.clang-tidy) on every
# file it compiles, so a finding stops it.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev tmux faketime
          libfaketime clang-format clang-tidy)
extra_file=scripts/packages.txt
if [[ -f $extra_file ]]; then
  while read -r p; do [[ -n $p && $p != \#* ]] && packages+=("$p"); done <"$extra_file"
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${NODLOG_BUILD_DIR:-build}
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
cmake -S . -B "$build" "${generator[@]}" -DNODLOG_WERROR=ON -DNODLOG_CLANG_TIDY=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
