#!/usr/bin/env bash
# Installs what the programs and the tests need (the Debian packages of
# scripts/packages-programs.txt and scripts/packages.txt), then configures and builds
# everything into build/. Safe to run again: it installs only what is missing and rebuilds only
# what changed. The build treats a compiler warning as an error and runs clang-tidy
# (.clang-tidy) on every file it compiles, so a finding stops it.
# NODLOG_LINE_INFO=ON builds with line tables alone (-g1) in place of full debug information.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install_packages.sh scripts/packages-programs.txt scripts/packages.txt

build=${NODLOG_BUILD_DIR:-build}
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
cmake -S . -B "$build" "${generator[@]}" -DNODLOG_WERROR=ON -DNODLOG_CLANG_TIDY=ON \
  -DNODLOG_LINE_INFO="${NODLOG_LINE_INFO:-OFF}" >/dev/null
cmake --build "$build" -j "$(nproc)"
