#!/usr/bin/env bash
# Sets up, builds and runs every check: the build (a compiler warning or a clang-tidy finding
# fails it), the format of every file git tracks, the includes against the floors, every test,
# and every test once more built with AddressSanitizer and UndefinedBehaviorSanitizer (in
# build-sanitize/). The sanitized build runs beside the format check and the first test pass
# (at a lower priority, so that the tests' timers keep their pace); its output goes to
# build-sanitize.log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${NODLOG_BUILD_DIR:-build}
sanitize=$build-sanitize
log=$sanitize.log

sanitized_build() {
  local generator=()
  [[ -f $sanitize/CMakeCache.txt ]] || generator=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  cmake -S . -B "$sanitize" "${generator[@]}" -DNODLOG_SANITIZE=ON -DNODLOG_WERROR=ON &&
    nice -n 10 cmake --build "$sanitize" -j "$(nproc)"
}
echo "Building the sanitized tests in $sanitize/ (output: $log)"
export sanitize
export -f sanitized_build
# Its own process group, so that a failure here stops the whole build, compilers included.
setsid bash -c sanitized_build >"$log" 2>&1 &
sanitizer_pid=$!
trap 'kill -- -$sanitizer_pid 2>/dev/null || true' EXIT

scripts/check_format.sh
scripts/check_floors.sh
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

echo "Waiting for the sanitized build"
if ! wait "$sanitizer_pid"; then
  tail -n 60 "$log" >&2
  echo "The sanitized build failed: $log" >&2
  exit 1
fi
trap - EXIT
ctest --test-dir "$sanitize" --output-on-failure -j "$(nproc)"
