#!/usr/bin/env bash
# Runs nodlog on the sample board: builds everything, writes the board under sample/ (drive C:
# is sample/c, the package is in C:\KESTREL\) and starts the program as PCBoard would. On a
# terminal each screen is shown as the program draws it; otherwise the final screen of each
# run is printed from its screen dump (sample/screen-N.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
build=${NODLOG_BUILD_DIR:-build}

rm -rf sample
"$build/make_board" sample
export KESTREL_DRIVE_C="$PWD/sample/c"
export KESTREL='C:\KESTREL'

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
  KESTREL_SCREEN_DUMP="$dump" "$build/nodlog" "$@" || status=$?
  if [[ ! -t 1 && -f $dump ]]; then
    head -n 25 "$dump" | sed 's/ *$//'
  fi
  echo
  echo "== exit status $status"
}

run "no argument: the command-line syntax window (it waits about 5 seconds or for a key)"
run "an action other than ON or OFF: the syntax window again" 2:LOGON
run "node 9 has no record in Kestrel.cfg: the syntax window" 9:ON
run "a log-on on node 1 (its PCBoard files are read from C:\\PCB\\NODE1)" 1:ON
