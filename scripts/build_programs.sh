#!/usr/bin/env bash
# Installs what the programs need (scripts/packages-programs.txt) and builds nodlog, kestrel,
# make_board and nodlog-relay alone, without the tests, into build-programs/
# (NODLOG_PROGRAMS_BUILD_DIR), a directory of its own that the test build in build/ does not
# share.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${NODLOG_PROGRAMS_BUILD_DIR:-build-programs}

echo "== Installing what the programs need, if missing (scripts/packages-programs.txt)"
scripts/install_packages.sh scripts/packages-programs.txt
echo "== Building nodlog, kestrel, make_board and nodlog-relay in $build/"
# Optimised as the tested build is (-O2), without its debugging information.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
