#!/usr/bin/env bash
# Times complete log-ons and log-offs of the built program, as whole processes, on three
# boards: the sample board, the same board with every name on disk in upper case (as
# copied from DOS) and in lower case, so that the names the program asks for are matched
# case-blind. Side by side, interleaved run by run, with two static yardsticks:
# bench/minimal_program.c (opens one file and ends) and bench/logon_file_work.c (the file
# work of the same log-on or log-off with plain POSIX calls, host paths given). Then, on each
# board, a log-on beside 4,096 node directories and one onto a bulletin of 10,000 lines.
# The yardstick is the file work linked as nodlog is (against the shared C library, so that
# a preloaded clock such as libfaketime's moves it); the ratio to the same file work linked
# statically stands beside it: what the linking alone costs. With strace installed, nodlog's
# own system calls of one log-on and one log-off, replayed from a C program linked the same
# way (bench/replay_calls.py), are timed too: the floor of the calls the sharing rules ask
# for, without nodlog's code.
# Reports the median CPU time (user + system of the whole process, as the kernel accounts
# the finished child) and its ratios, the median wall time beside it, peak memory, and the
# page faults and the system calls of one run of nodlog and of the linked file work (strace,
# when installed). CPU time is the figure to compare: on a
# loaded machine the wait for a core is added to both sides of a wall-time ratio.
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
cc -O2 -no-pie -o "$work/file_work_linked" "$bench/logon_file_work.c"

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
# Of each board, a copy with 4,093 more node directories beside the three, spelt as the
# board's, and one whose bulletin holds 10,000 caller lines.
for board in sample upper lower; do
  cp -a "$work/$board" "$work/$board-dirs"
  pcb=$(find "$work/$board-dirs/c" -mindepth 1 -maxdepth 1 -iname pcb)
  case $board in
    sample) node=NODE ;; upper) node=NODE ;; lower) node=node ;;
  esac
  (cd "$pcb" && seq -f "$node%g" 4 4096 | xargs mkdir)
  cp -a "$work/$board" "$work/$board-lines"
  bulletin=$(find "$work/$board-lines/c" -ipath '*/pcb/blt/who1.blt')
  line=$(grep -a -m 1 'SPRINGFIELD' "$bulletin")
  for ((i = 0; i < 10000; ++i)); do printf '%s\n' "$line"; done >>"$bulletin"
  # A line limit of 30,000 (bytes 27-28 of Kestrel.opt, little-endian) so that the bulletin
  # keeps its 10,000 lines through every run rather than starting afresh at the board's 200.
  printf '\x30\x75' | dd of="$(find "$work/$board-lines/c" -ipath '*/kestrel/kestrel.opt')" \
    bs=1 seek=27 conv=notrunc status=none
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

# The system calls of one run of a command, or why there is no count.
system_calls() {
  command -v strace >/dev/null || { echo "-"; return; }
  strace -f -c -o "$work/strace" "$@" </dev/null >/dev/null 2>&1
  awk '$NF == "total" { print $(NF - 2) }' "$work/strace"
}

echo "medians of $runs interleaved runs of each; CPU time in ms, (xN) is nodlog's over the yardstick's"
printf "%-12s %-6s %8s %8s %8s %9s %8s %9s %8s %8s %8s %9s %9s %7s %9s\n" board run nodlog \
  minimal "(xN)" linked "(xN)" static "(xN)" calls "(xN)" "wall (xN)" "peak KiB" faults syscalls
# Prints one row: board, run, then "cpu wall" of nodlog, the minimal program, the file work
# linked as nodlog is (the yardstick, its wall time too), the static file work and the
# replay of nodlog's calls ("-" without one); the page faults and system calls are nodlog's
# and the linked file work's (ARGS, after the eighth).
row() {
  local board=$1 act=$2 c=$3
  local peak faults floor_faults calls floor_calls
  # Peak memory and page faults (minor: every page is in memory) of one run.
  read -r peak faults < <(cd "$c" && /usr/bin/time -f "%M %R" "$build/nodlog" "$act" 2>&1 \
    </dev/null >/dev/null | tail -n 1)
  calls=$(cd "$c" && system_calls "$build/nodlog" "$act")
  read -r a aw <<<"$4"
  read -r m mw <<<"$5"
  read -r l lw <<<"$6"
  read -r f fw <<<"$7"
  read -r r rw <<<"$8"
  shift 8
  floor_calls=$(cd "$c" && system_calls "$@")
  floor_faults=$(cd "$c" && /usr/bin/time -f %R "$@" 2>&1 </dev/null >/dev/null | tail -n 1)
  awk -v board="$board" -v act="$act" -v a="$a" -v m="$m" -v f="$f" -v l="$l" -v r="$r" \
    -v aw="$aw" -v lw="$lw" -v peak="$peak" -v faults="$faults/$floor_faults" \
    -v calls="$calls/$floor_calls" 'BEGIN {
    replay = r == "-" ? "-" : sprintf("%.3f", r / 1e3)
    replay_ratio = r == "-" ? "-" : sprintf("(x%.2f)", a / r)
    printf "%-12s %-6s %8.3f %8.3f %8s %9.3f %8s %9.3f %8s %8s %8s %9s %9d %7s %9s\n", board,
      act, a / 1e3, m / 1e3, sprintf("(x%.2f)", a / m), l / 1e3, sprintf("(x%.2f)", a / l),
      f / 1e3, sprintf("(x%.2f)", a / f), replay, replay_ratio, sprintf("(x%.2f)", aw / lw),
      peak, faults, calls
  }'
}
for board in sample upper lower sample-dirs upper-dirs lower-dirs sample-lines upper-lines lower-lines; do
  c=$work/$board/c
  files=()
  for f in KESTREL/Kestrel.opt KESTREL/Kestrel.cfg KESTREL/Kestrel.dat KESTREL/Who.dat \
    PCB/NODE1/PCBOARD.DAT PCB/NODE1/PCBOARD.SYS PCB/MAIN/USERS PCB/BLT/Who1.BLT PCB/MAIN/CALLER1; do
    files+=("$(host_path "$board" "$f")")
  done
  export KESTREL_DRIVE_C=$c KESTREL='C:\KESTREL'
  # The replays of a traced log-on and log-off (which leave the board as it was), appending to
  # a copy of the bulletin so that the board's keeps its length.
  replays=()
  if command -v strace >/dev/null; then
    cp "${files[7]}" "$work/replay.BLT"
    for act in ON OFF; do
      (cd "$c" && strace -xx -s 65536 -o "$work/trace" "$build/nodlog" "1:$act" \
        </dev/null >/dev/null 2>&1)
      python3 "$bench/replay_calls.py" "$work/trace" "${files[7]}" "$work/replay.BLT" \
        >"$work/replay_$act.c"
      cc -O2 -no-pie -o "$work/replay_$act" "$work/replay_$act.c"
      replays+=(-- "$work/replay_$act")
    done
  fi
  # Log-ons and log-offs alternate, as on a node, so that the board stays as it was; on the
  # boards of many directories or lines only the log-on is shown, though both are run.
  mapfile -t medians < <(cd "$c" && "$work/time_runs" "$runs" \
    -- "$build/nodlog" 1:ON -- "$work/file_work" ON "${files[@]}" \
    -- "$build/nodlog" 1:OFF -- "$work/file_work" OFF "${files[@]}" \
    -- "$work/minimal" \
    -- "$work/file_work_linked" ON "${files[@]}" -- "$work/file_work_linked" OFF "${files[@]}" \
    "${replays[@]}")
  row "$board" 1:ON "$c" "${medians[0]}" "${medians[4]}" "${medians[5]}" "${medians[1]}" \
    "${medians[7]:--}" "$work/file_work_linked" ON "${files[@]}"
  if [[ $board != *-* ]]; then
    row "$board" 1:OFF "$c" "${medians[2]}" "${medians[4]}" "${medians[6]}" "${medians[3]}" \
      "${medians[8]:--}" "$work/file_work_linked" OFF "${files[@]}"
  fi
done
echo "linked: the file work linked as nodlog is (the yardstick); static: the same, linked statically"
echo "calls: nodlog's own system calls of one run, replayed from C linked as the yardstick is"
echo "goal: within x1.25 of linked in CPU time (x1.30 on 10,000 lines); 4,096 node directories"
echo "at most x1.2 of 3; at most 150 system calls on the sample board; peak at most 2 MiB"
echo "faults, syscalls: nodlog's/the linked file work's page faults and system calls, one run"
