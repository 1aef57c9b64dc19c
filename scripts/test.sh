#!/usr/bin/env bash
# Sets up, builds and runs every check: the build (a compiler warning or a clang-tidy finding
# fails it), the format of every file git tracks, every test, and every test once more built
# with AddressSanitizer and UndefinedBehaviorSanitizer (in build-sanitize/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${NODLOG_BUILD_DIR:-build}
scripts/check_format.sh
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

sanitize=$build-sanitize
generator=()
[[ -f $sanitize/CMakeCache.txt ]] || generator=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
cmake -S . -B "$sanitize" "${generator[@]}" -DNODLOG_SANITIZE=ON -DNODLOG_WERROR=ON >/dev/null
cmake --build "$sanitize" -j "$(nproc)"
ctest --test-dir "$sanitize" --output-on-failure -j "$(nproc)"
