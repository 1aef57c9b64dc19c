#!/usr/bin/env bash
# Times complete log-ons and log-offs of the built program, as whole processes, on two boards:
# the sample board, and the same board with every name on disk in upper case (as copied from
# DOS), so that each name the program asks for must be matched case-blind. Side by side,
# interleaved run by run, with two static yardsticks: a minimal program that opens one file,
# and a program that does with plain POSIX calls the file work a log-on needs. Reports the
# medians, the ratios, peak memory, and the system calls of one run (when strace is there).
# Usage: bench/time_logon.sh [RUNS] (default 300 of each).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${NODLOG_BUILD_DIR:-build}")
runs=${1:-300}
[[ -x $build/nodlog && -x $build/make_board ]] || cmake --build "$build" --target nodlog make_board

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The yardstick: open one file, exit.
cat >"$work/minimal.c" <<'C'
#include <fcntl.h>
#include <unistd.h>
int main(void) {
  int fd = open("/etc/hostname", O_RDONLY);
  if (fd >= 0) close(fd);
  return fd >= 0 ? 0 : 1;
}
C

# The file work of a log-on, host paths given: read the options, the node's record, a few
# messages, the node's Who.dat record, PCBOARD.DAT's first 100 lines, PCBOARD.SYS and the
# caller's USERS record; count the bulletin's lines, append the caller's line; write the
# Who.dat record back.
cat >"$work/filework.c" <<'C'
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
static char buf[1 << 16];
static int get(const char* path, int flags, off_t at, size_t n) {
  int fd = open(path, flags | O_CLOEXEC, 0666);
  if (fd < 0 || pread(fd, buf, n, at) < 0) return -1;
  return fd;
}
int main(int argc, char** argv) {
  if (argc != 9) return 2;  /* opt cfg dat who pcboard.dat pcboard.sys users bulletin */
  int fd = get(argv[1], O_RDONLY, 0, 285);
  close(fd);
  fd = get(argv[2], O_RDONLY, 0, 87);
  close(fd);
  int dat = get(argv[3], O_RDONLY, 69, 70);
  for (int m = 0; m < 6; ++m) pread(dat, buf, 70, 70 * (100 + m) - 1);
  int who = get(argv[4], O_RDWR, 0, 69);
  fd = open(argv[5], O_RDONLY | O_CLOEXEC);
  int lines = 0;
  ssize_t got;
  while (lines < 100 && (got = read(fd, buf, sizeof buf)) > 0) {
    for (char* p = buf; (p = memchr(p, '\n', (size_t)(buf + got - p))) != NULL; ++p) ++lines;
  }
  close(fd);
  fd = get(argv[6], O_RDONLY, 0, 128);
  close(fd);
  fd = get(argv[7], O_RDWR, 400, 400);
  close(fd);
  fd = open(argv[8], O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  lines = 0;
  off_t at = 0;
  while ((got = pread(fd, buf, sizeof buf, at)) > 0) {
    at += got;
    for (char* p = buf; (p = memchr(p, '\n', (size_t)(buf + got - p))) != NULL; ++p) ++lines;
  }
  static const char line[] = "@X0B JOHN DOE  SPRINGFIELD, IL  14:35  14400  20 @POS:79@\r\n";
  write(fd, line, sizeof line - 1);
  close(fd);
  pwrite(who, buf, 69, 0);
  close(who);
  close(dat);
  return lines < 0;
}
C
# Runs commands (separated by "--") RUNS times each, interleaved, without a shell between,
# output to /dev/null; prints each command's median wall time in microseconds.
cat >"$work/runner.c" <<'C'
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
extern char** environ;
static int cmp(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}
int main(int argc, char** argv) {
  int runs = atoi(argv[1]), n = 0;
  char** cmds[8];
  for (int i = 2; i < argc && n < 8; ++i) {
    if (strcmp(argv[i], "--") == 0) { argv[i] = NULL; cmds[n++] = &argv[i + 1]; }
  }
  double* t = malloc(sizeof(double) * (size_t)(runs * n));
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  for (int fd = 0; fd < 3; ++fd)
    posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
  for (int r = 0; r < runs; ++r) {
    for (int c = 0; c < n; ++c) {
      struct timespec a, b;
      pid_t pid;
      int st;
      clock_gettime(CLOCK_MONOTONIC, &a);
      if (posix_spawn(&pid, cmds[c][0], &fa, NULL, cmds[c], environ) != 0) return 1;
      waitpid(pid, &st, 0);
      clock_gettime(CLOCK_MONOTONIC, &b);
      t[c * runs + r] = (b.tv_sec - a.tv_sec) * 1e6 + (b.tv_nsec - a.tv_nsec) / 1e3;
    }
  }
  for (int c = 0; c < n; ++c) {
    qsort(t + c * runs, (size_t)runs, sizeof(double), cmp);
    printf("%.1f%c", t[c * runs + runs / 2], c + 1 < n ? ' ' : '\n');
  }
  return 0;
}
C
cc -O2 -o "$work/runner" "$work/runner.c"
cc -O2 -static -o "$work/minimal" "$work/minimal.c"
cc -O2 -static -o "$work/filework" "$work/filework.c"

"$build/make_board" "$work/sample" >/dev/null
"$build/make_board" logon "$work/sample" 1 2 14:35 14400
(cd "$work/sample/c" && KESTREL_DRIVE_C=$PWD KESTREL='C:\KESTREL' "$build/nodlog" 1:ON \
  </dev/null >/dev/null 2>&1)  # Who.dat and the bulletin are there from now on
cp -a "$work/sample" "$work/upper"
# Every name of the copy in upper case, deepest first.
find "$work/upper/c" -depth -mindepth 1 | while read -r p; do
  name=${p##*/}
  [[ $name == "${name^^}" ]] || mv "$p" "${p%/*}/${name^^}"
done

# One board: BOARD ACTION FILES... (the host paths the file-work program takes)
measure() {
  local board=$1 action=$2
  shift 2
  local c=$work/$board/c
  export KESTREL_DRIVE_C=$c KESTREL='C:\KESTREL'
  [[ $action == OFF ]] && "$build/make_board" logoff "$work/$board" 1 14:50 15 2>/dev/null || true
  local a b f peak calls="(strace not installed)"
  read -r a b f < <(cd "$c" && "$work/runner" "$runs" -- "$build/nodlog" "1:$action" \
    -- "$work/minimal" -- "$work/filework" "$@")
  peak=$(cd "$c" && /usr/bin/time -f %M "$build/nodlog" "1:$action" 2>&1 </dev/null >/dev/null | tail -n 1)
  if command -v strace >/dev/null; then
    calls=$(cd "$c" && strace -f -c -o "$work/strace" "$build/nodlog" "1:$action" </dev/null \
      >/dev/null 2>&1; awk '$NF == "total" { print $4 }' "$work/strace")
  fi
  awk -v board="$board" -v act="$action" -v a="$a" -v b="$b" -v f="$f" -v m="$peak" \
    -v calls="$calls" 'BEGIN {
    printf "%-6s 1:%-3s  nodlog %.3f ms  minimal %.3f ms (x%.2f)  file work %.3f ms (x%.2f)  peak %d KiB  syscalls %s\n",
      board, act, a / 1e3, b / 1e3, a / b, f / 1e3, a / f, m, calls
  }'
}

echo "medians of $runs interleaved runs of each; (xN): nodlog's time over the yardstick's"
for board in sample upper; do
  if [[ $board == sample ]]; then
    files=(KESTREL/Kestrel.opt KESTREL/Kestrel.cfg KESTREL/Kestrel.dat KESTREL/Who.dat
      PCB/NODE1/PCBOARD.DAT PCB/NODE1/PCBOARD.SYS PCB/MAIN/USERS PCB/BLT/Who1.BLT)
  else
    files=(KESTREL/KESTREL.OPT KESTREL/KESTREL.CFG KESTREL/KESTREL.DAT KESTREL/WHO.DAT
      PCB/NODE1/PCBOARD.DAT PCB/NODE1/PCBOARD.SYS PCB/MAIN/USERS PCB/BLT/WHO1.BLT)
  fi
  hosts=()
  for f in "${files[@]}"; do hosts+=("$work/$board/c/$f"); done
  measure "$board" ON "${hosts[@]}"
  measure "$board" OFF "${hosts[@]}"
done
echo "goal: within x2.0 of the file work, at most about 250 system calls a run"
