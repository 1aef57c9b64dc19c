#!/usr/bin/env bash
# Runs nodlog on the sample board: installs what the programs need and builds them alone
# (scripts/build_programs.sh, into build-programs/), writes the board under sample/ with
# `kestrel sample` (drive C: is sample/c, the package is in C:\KESTREL\) and starts the
# program as PCBoard would. On a
# terminal each screen is shown as the program draws it; otherwise the final screen of each
# run is printed from its screen dump (sample/screen-N.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build_programs.sh
build=${NODLOG_PROGRAMS_BUILD_DIR:-build-programs}
echo "== Writing the sample board under sample/"

rm -rf sample
"$build/kestrel" sample sample
export KESTREL_DRIVE_C="$PWD/sample/c"
export KESTREL='C:\KESTREL'

# The day plays today from 09:00, and every program runs on the day's clock (libfaketime,
# when installed), so that nodlog's window shows the time the caller log says.
day=$(date +%F)
at=09:00
# on_clock COMMAND...: COMMAND at the time of $at.
on_clock() {
  if command -v faketime >/dev/null; then
    faketime -f "@$day $at:00" "$@"
  else
    "$@"
  fi
}

run=0
# run DESCRIPTION [ARGUMENT...]: one run of the program, then its exit status.
run() {
  local what=$1
  shift
  run=$((run + 1))
  local dump="sample/screen-$run.txt"
  echo
  echo "== nodlog $* -- $what"
  [[ -t 1 ]] && sleep 1
  local status=0
  KESTREL_SCREEN_DUMP="$dump" on_clock "$build/nodlog" "$@" || status=$?
  if [[ ! -t 1 && -f $dump ]]; then
    head -n 25 "$dump" | sed 's/ *$//'
  fi
  echo
  echo "== exit status $status"
}

run "no argument: the command-line syntax window (it waits about 5 seconds or for a key)"
run "an action other than ON or OFF: the syntax window again" 2:LOGON
run "node 9 has no record in Kestrel.cfg: the syntax window" 9:ON

# A short day on nodes 1 and 2. Before each run, kestrel sample does PCBoard's part: on a
# log-on it writes the node's PCBOARD.SYS and appends the log-on to the node's caller log, on
# a log-off it appends the minutes used, "Off Normally" and the closing rule; between them,
# what the caller did as detail lines. The time of each step is the one written into the log.
pcboard() {
  case $1 in
    logon) at=$4 ;;
    logoff) at=$3 ;;
  esac
  echo
  on_clock "$build/kestrel" sample "$@"
}
# kestrel WORDS...: the sysop's view of the board at that moment.
kestrel() {
  echo
  echo "== kestrel $* (at $at)"
  on_clock "$build/kestrel" "$@"
}

pcboard logon 1 2 09:12 14400
run "JOHN DOE (USERS record 2) logs on to node 1: the bulletin is started" 1:ON
pcboard logon 2 1 09:30 9600
run "the sysop (USERS record 1) logs on to node 2: no caller line" 2:ON
# What the call did, as PCBoard logs it between the log-on and the log-off.
pcboard detail 1 "Support (1) Conference Joined"
pcboard detail 1 "(D) SHOWFR11.ZIP  Completed using Z (B)  T/E=0  CPS=1650"
pcboard detail 1 "Batch Dnld: 1  Bytes: 76526  Avg. CPS: 1650"
pcboard detail 1 "Message Left: #1234"
pcboard logoff 1 09:40 28
run "JOHN DOE leaves node 1: time off and minutes used from the caller log" 1:OFF
pcboard logoff 2 09:55 25
run "the sysop leaves node 2: no log-off lines" 2:OFF
pcboard logon 1 3 10:05 2400
run "JANE ROE logs on to node 1" 1:ON
pcboard logon 2 4 10:20 14400
run "BOB SMITH logs on to node 2" 2:ON
pcboard detail 2 "Opened Door (TW2) at 10:22"
pcboard detail 2 "Back from DOS at 10:40"
pcboard detail 2 "(U) NEWGAME.ZIP  Completed using Z  T/E=0  CPS=1420"
at=10:30
kestrel who
pcboard logoff 2 10:45 25
run "BOB SMITH leaves node 2" 2:OFF
pcboard logoff 1 11:02 57
run "JANE ROE leaves node 1" 1:OFF

# The day as the sysop reads it: who is on line now, the last callers, the day in figures.
at=11:05
kestrel who
kestrel callers
kestrel stats --since today

# The bulletins as PCBoard shows them to later callers.
for node in 1 2; do
  echo
  echo "== the bulletin of node $node, C:\\PCB\\BLT\\Who$node.BLT, as callers see it"
  on_clock "$build/kestrel" show --node "$node"
done
