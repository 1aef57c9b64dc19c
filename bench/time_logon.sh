#!/usr/bin/env bash
# Times complete log-ons and log-offs of the built program, as whole processes, on three
# boards: the sample board, the same board with every name on disk in upper case (as
# copied from DOS) and in lower case, so that the names the program asks for are matched
# case-blind. Side by side, interleaved run by run, with two static yardsticks:
# bench/minimal_program.c (opens one file and ends) and bench/logon_file_work.c (the file
# work of the same log-on or log-off with plain POSIX calls, host paths given). Reports the
# medians, the ratios, peak memory and the system calls of one run (strace, when installed).
# Usage: bench/time_logon.sh [RUNS] (default 300 of each).
set -euo pipefail
cd "$(dirname "$0")/.."
bench=$PWD/bench
build=$(realpath "${NODLOG_BUILD_DIR:-build}")
runs=${1:-300}
[[ -x $build/nodlog && -x $build/make_board ]] || cmake --build "$build" --target nodlog make_board

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/time_runs" "$bench/time_runs.c"
cc -O2 -static -o "$work/minimal" "$bench/minimal_program.c"
cc -O2 -static -o "$work/file_work" "$bench/logon_file_work.c"

# The sample board after its first log-on (Who.dat and the bulletin are there from then on)
# and with the caller's log-off in the caller log, so that log-ons and log-offs can follow
# each other on it; then its copies, every name respelt, deepest first.
"$build/make_board" "$work/sample" >/dev/null
"$build/make_board" logon "$work/sample" 1 2 14:35 14400
(cd "$work/sample/c" && KESTREL_DRIVE_C=$PWD KESTREL='C:\KESTREL' "$build/nodlog" 1:ON \
  </dev/null >/dev/null 2>&1)
"$build/make_board" logoff "$work/sample" 1 14:50 15
for spelling in upper lower; do
  cp -a "$work/sample" "$work/$spelling"
  find "$work/$spelling/c" -depth -mindepth 1 | while read -r path; do
    name=${path##*/}
    if [[ $spelling == upper ]]; then respelt=${name^^}; else respelt=${name,,}; fi
    [[ $name == "$respelt" ]] || mv "$path" "${path%/*}/$respelt"
  done
done

# The host path of a file of BOARD named case-blind by its path from drive C:.
host_path() {
  local dir=$work/$1/c part found
  IFS=/ read -ra parts <<<"$2"
  for part in "${parts[@]}"; do
    found=$(find "$dir" -mindepth 1 -maxdepth 1 -iname "$part" -print -quit)
    [[ -n $found ]] || { echo "time_logon.sh: $2 not on board $1" >&2; exit 1; }
    dir=$found
  done
  echo "$dir"
}

# The system calls of one run of the program, or why there is no count.
system_calls() {
  command -v strace >/dev/null || { echo "(no strace)"; return; }
  strace -f -c -o "$work/strace" "$build/nodlog" "$1" </dev/null >/dev/null 2>&1
  awk '$NF == "total" { print $(NF - 2) }' "$work/strace"
}

echo "medians of $runs interleaved runs of each, in ms; (xN) is nodlog's time over the yardstick's"
printf "%-6s %-6s %8s %8s %8s %8s %8s %10s %9s\n" board run nodlog minimal "(xN)" "file work" "(xN)" "peak KiB" syscalls
for board in sample upper lower; do
  c=$work/$board/c
  files=()
  for f in KESTREL/Kestrel.opt KESTREL/Kestrel.cfg KESTREL/Kestrel.dat KESTREL/Who.dat \
    PCB/NODE1/PCBOARD.DAT PCB/NODE1/PCBOARD.SYS PCB/MAIN/USERS PCB/BLT/Who1.BLT PCB/MAIN/CALLER1; do
    files+=("$(host_path "$board" "$f")")
  done
  export KESTREL_DRIVE_C=$c KESTREL='C:\KESTREL'
  # Log-ons and log-offs alternate, as on a node, so that the board stays as it was.
  mapfile -t medians < <(cd "$c" && "$work/time_runs" "$runs" \
    -- "$build/nodlog" 1:ON -- "$work/file_work" ON "${files[@]}" \
    -- "$build/nodlog" 1:OFF -- "$work/file_work" OFF "${files[@]}" \
    -- "$work/minimal")
  for action in ON OFF; do
    if [[ $action == ON ]]; then run=${medians[0]} floor=${medians[1]}; else run=${medians[2]} floor=${medians[3]}; fi
    peak=$(cd "$c" && /usr/bin/time -f %M "$build/nodlog" "1:$action" 2>&1 </dev/null >/dev/null | tail -n 1)
    calls=$(cd "$c" && system_calls "1:$action")
    awk -v board="$board" -v act="1:$action" -v a="$run" -v m="${medians[4]}" -v f="$floor" \
      -v peak="$peak" -v calls="$calls" 'BEGIN {
      printf "%-6s %-6s %8.3f %8.3f %8s %8.3f %8s %10d %9s\n", board, act, a / 1e3, m / 1e3,
        sprintf("(x%.2f)", a / m), f / 1e3, sprintf("(x%.2f)", a / f), peak, calls
    }'
  done
done
echo "goal: within x2.0 of the file work and at most about 250 system calls a run"
