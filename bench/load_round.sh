#!/usr/bin/env bash
# Times rounds of log-ons and log-offs of many nodes at the same moment, as a busy board
# runs them, against a single run on an idle board. Each round starts every node's run at
# once and waits for all; it reports the round's wall time (first start to last end) and its
# slowest run. Usage: bench/load_round.sh [NODES] [ROUNDS] (default 64 nodes, 5 rounds).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${NODLOG_BUILD_DIR:-build}
nodes=${1:-64}
rounds=${2:-5}
[[ -x $build/nodlog && -x $build/make_board ]] || cmake --build "$build" --target nodlog make_board
nodlog=$PWD/$build/nodlog
make_board=$PWD/$build/make_board

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_board" "$work/board" "$nodes" >/dev/null
export KESTREL_DRIVE_C="$work/board/c" KESTREL='C:\KESTREL'
cd "$work/board/c"

now_us() { echo "${EPOCHREALTIME/[.,]/}"; }

# PCBoard's part of an event on every node (not timed).
pcboard() {
  local action=$1 node
  for ((node = 1; node <= nodes; node++)); do
    if [[ $action == ON ]]; then
      "$make_board" logon "$work/board" "$node" $((2 + node % 5)) 14:35 14400
    else
      "$make_board" logoff "$work/board" "$node" 14:50 15
    fi
  done
}

# A single run on an idle board: node 1's log-on and log-off, `rounds` times; mean in us.
single_us=0
for ((r = 0; r < rounds; r++)); do
  for action in ON OFF; do
    if [[ $action == ON ]]; then
      "$make_board" logon "$work/board" 1 2 14:35 14400
    else
      "$make_board" logoff "$work/board" 1 14:50 15
    fi
    t0=$(now_us)
    "$nodlog" "1:$action" </dev/null >/dev/null 2>&1
    t1=$(now_us)
    single_us=$((single_us + t1 - t0))
  done
done
single_us=$((single_us / (2 * rounds)))
rm -f "$work/board/c/KESTREL/Who.dat"

# Rounds of every node at once; each run writes its start and end, in us.
printf '%-5s %-4s %12s %12s %8s\n' round kind wall_ms slowest_ms failed
total_wall=0
total_slowest=0
for ((r = 1; r <= rounds; r++)); do
  for action in ON OFF; do
    pcboard "$action"
    rm -f "$work"/t.*
    for ((node = 1; node <= nodes; node++)); do
      (
        s=$(now_us)
        "$nodlog" "$node:$action" </dev/null >/dev/null 2>&1 && status=0 || status=$?
        echo "$s $(now_us) $status" >"$work/t.$node"
      ) &
    done
    wait
    read -r wall slowest failed < <(cat "$work"/t.* | awk '
      NR == 1 || $1 < first { first = $1 }
      $2 > last { last = $2 }
      $2 - $1 > slow { slow = $2 - $1 }
      $3 != 0 { bad++ }
      END { print last - first, slow, bad + 0 }')
    awk -v r="$r" -v a="$action" -v w="$wall" -v s="$slowest" -v f="$failed" \
      'BEGIN { printf "%-5d %-4s %12.3f %12.3f %8d\n", r, a, w / 1e3, s / 1e3, f }'
    total_wall=$((total_wall + wall))
    total_slowest=$((total_slowest + slowest))
  done
done

awk -v n="$nodes" -v r="$rounds" -v w="$total_wall" -v s="$total_slowest" -v one="$single_us" \
  -v cores="$(nproc)" 'BEGIN {
  printf "nodes at once            %d (on %d cores), %d rounds of log-ons and log-offs\n", n, cores, r
  printf "single run, idle board   %.3f ms\n", one / 1e3
  printf "round wall time, mean    %.3f ms\n", w / (2 * r) / 1e3
  printf "slowest run, mean        %.3f ms (%.1f x a single run)\n", s / (2 * r) / 1e3, s / (2 * r) / one
}'
