#!/usr/bin/env bash
# Times a complete log-on of the built program, as a whole process, side by side with a
# minimal static C++ program that opens one file and exits, and reports the log-on's peak
# memory. Usage: bench/time_logon.sh [RUNS] (default 300 of each, interleaved).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${NODLOG_BUILD_DIR:-build}
runs=${1:-300}
[[ -x $build/nodlog && -x $build/make_board ]] || cmake --build "$build" --target nodlog make_board

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The yardstick: open one file, exit.
cat >"$work/minimal.cc" <<'CC'
#include <fstream>
int main() {
  std::ifstream f("/etc/hostname");
  return f ? 0 : 1;
}
CC
g++ -O2 -static -o "$work/minimal" "$work/minimal.cc"

"$build/make_board" "$work/board" >/dev/null
"$build/make_board" logon "$work/board" 1 2 14:35 14400
export KESTREL_DRIVE_C="$work/board/c" KESTREL='C:\KESTREL'
cd "$work/board/c"

nodlog_us=0
minimal_us=0
for ((i = 0; i < runs; i++)); do
  t0=${EPOCHREALTIME/[.,]/}  # microseconds, read without a process
  "$OLDPWD/$build/nodlog" 1:ON </dev/null >/dev/null 2>&1
  t1=${EPOCHREALTIME/[.,]/}
  "$work/minimal" </dev/null >/dev/null 2>&1
  t2=${EPOCHREALTIME/[.,]/}
  nodlog_us=$((nodlog_us + t1 - t0))
  minimal_us=$((minimal_us + t2 - t1))
done

peak_kib=$(/usr/bin/time -f %M "$OLDPWD/$build/nodlog" 1:ON 2>&1 </dev/null >/dev/null | tail -n 1)
minimal_kib=$(/usr/bin/time -f %M "$work/minimal" 2>&1 </dev/null >/dev/null | tail -n 1)

awk -v n="$runs" -v a="$nodlog_us" -v b="$minimal_us" -v m="$peak_kib" -v k="$minimal_kib" 'BEGIN {
  printf "runs of each             %d\n", n
  printf "nodlog 1:ON, mean        %.3f ms\n", a / n / 1e3
  printf "minimal static program   %.3f ms\n", b / n / 1e3
  printf "ratio                    %.2f (goal: at most 1.5)\n", a / b
  printf "nodlog peak memory       %d KiB (goal: under 4096); the minimal program %d KiB\n", m, k
}'
