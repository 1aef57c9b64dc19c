#!/usr/bin/env bash
# Times 48 log-ons at once (then their log-offs) on a board shared by two machines: a
# GlusterFS volume on this machine mounted twice, nodes 1-24 through one mount and 25-48
# through the other, on a fresh board without Who.dat; then the same on local disk. Reports
# each round's wall time and the retries (ReTry lines of every KESTREL.ERR). Beside each
# round, the same 48 runs of the floor program (bench/logon_file_work.c: the same file work,
# its Who.dat record written and synced under the guard on the volume) through the same
# mounts, and nodlog's ratio to it. Run as root.
# Usage: bench/netfs_logons.sh [ROUNDS] [MOUNT OPTION...] (default 3 rounds, default mount).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${NODLOG_BUILD_DIR:-build}
rounds=${1:-3}
shift || true
nodes=48
address=127.0.1.19
[[ -x $build/nodlog && -x $build/make_board ]] || cmake --build "$build" --target nodlog make_board
nodlog=$PWD/$build/nodlog
make_board=$PWD/$build/make_board
bench=$PWD/bench

work=$(mktemp -d)
pids=()
cleanup() {
  for m in "$work/m1" "$work/m2"; do umount -l "$m" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  local bricks=() sockets=() f pid
  for f in "$work"/run/vols/bench/*.pid; do
    [[ -f $f ]] || continue
    pid=$(cat "$f")
    bricks+=("$pid")
    sockets+=("$(tr '\0' '\n' <"/proc/$pid/cmdline" | grep -A1 '^-S$' | tail -1)")
  done
  gluster --glusterd-sock="$work/run/glusterd.socket" --mode=script volume stop bench force \
    >/dev/null 2>&1 || true
  for pid in "${bricks[@]}"; do kill "$pid" 2>/dev/null || true; done
  for f in "${sockets[@]}"; do [[ -n $f ]] && rm -f "$f"; done
  [[ -n ${glusterd:-} ]] && kill "$glusterd" 2>/dev/null
  wait 2>/dev/null || true
  rm -f "/var/log/glusterfs/bricks/$(echo "${work#/}/brick" | tr / -).log"
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/{work,run,log,brick,m1,m2}
cc -O2 -no-pie -o "$work/file_work" "$bench/logon_file_work.c"
cat >"$work/glusterd.vol" <<VOL
volume management
    type mgmt/glusterd
    option working-directory $work/work
    option run-directory $work/run
    option glusterd-sockfile $work/run/glusterd.socket
    option transport-type socket
    option transport.address-family inet
    option transport.socket.bind-address $address
    option transport.socket.listen-port 24007
    option ping-timeout 0
end-volume
VOL
glusterd -N -f "$work/glusterd.vol" -l "$work/log/glusterd.log" &
glusterd=$!
cli() { gluster --glusterd-sock="$work/run/glusterd.socket" --mode=script "$@" >/dev/null; }
for _ in $(seq 100); do cli volume info 2>/dev/null && break; sleep 0.1; done
cli volume create bench "$address:$work/brick" force
cli volume start bench
for m in m1 m2; do
  glusterfs -N --volfile-server=$address --volfile-id=bench -l "$work/log/$m.log" "$@" "$work/$m" &
  pids+=($!)
done
for m in m1 m2; do
  for _ in $(seq 100); do [[ $(stat -f -c %t "$work/$m") == 65735546 ]] && break; sleep 0.1; done
done

now_us() { echo "${EPOCHREALTIME/[.,]/}"; }

# The host files of node $2's run on the board under $1, in the floor program's order.
floor_files() {
  local c=$1/c node=$2
  echo "$c/KESTREL/Kestrel.opt" "$c/KESTREL/Kestrel.cfg" "$c/KESTREL/Kestrel.dat" \
    "$c/KESTREL/Who.dat" "$c/PCB/NODE$node/PCBOARD.DAT" "$c/PCB/NODE$node/PCBOARD.SYS" \
    "$c/PCB/MAIN/USERS" "$c/PCB/BLT/Who$node.BLT" "$c/PCB/MAIN/CALLER$node"
}

# Starts the runs of all nodes at once and waits for them: nodlog's (WHAT=nodlog) or the
# floor program's; prints how many failed.
run_all() {
  local what=$1 first=$2 second=$3 action=$4 sync=$5 node dir failed=0 job
  for ((node = 1; node <= nodes; node++)); do
    dir=$first
    ((node > nodes / 2)) && dir=$second
    if [[ $what == nodlog ]]; then
      (cd "$dir/c" && KESTREL_DRIVE_C="$dir/c" KESTREL='C:\KESTREL' \
        "$nodlog" "$node:$action" </dev/null >/dev/null 2>&1) &
    else
      # shellcheck disable=SC2046
      "$work/file_work" "$action" $(floor_files "$dir" "$node") "$node" $sync &
    fi
  done
  for job in $(jobs -p); do
    [[ " ${pids[*]} $glusterd " == *" $job "* ]] && continue
    wait "$job" || failed=$((failed + 1))
  done
  echo "$failed"
}

# rounds on the board under $1 (its drive C through mount $1 for nodes 1-24, $2 for 25-48)
run_rounds() {
  local first=$1 second=$2 label=$3 sync=$4 r action node dir t0 t1 t2 retries failed floor_failed
  for ((r = 1; r <= rounds; r++)); do
    for action in ON OFF; do
      for ((node = 1; node <= nodes; node++)); do
        dir=$first
        ((node > nodes / 2)) && dir=$second
        if [[ $action == ON ]]; then
          "$make_board" logon "$dir" "$node" $((2 + node % 3)) 14:35 9600
        else
          "$make_board" logoff "$dir" "$node" 14:50 15
        fi
      done
      t0=$(now_us)
      failed=$(run_all nodlog "$first" "$second" "$action" "$sync")
      t1=$(now_us)
      floor_failed=$(run_all floor "$first" "$second" "$action" "$sync")
      t2=$(now_us)
      retries=$(cat $(find "$first/c" -iname kestrel.err) /dev/null | grep -c ReTry || true)
      printf '%-6s %-5s %-4s %10.3f %8s %8s %10.3f %8s %8s\n' "$label" "$r" "$action" \
        "$(echo "($t1 - $t0) / 1000000" | bc -l)" "$retries" "$failed" \
        "$(echo "($t2 - $t1) / 1000000" | bc -l)" "$floor_failed" \
        "x$(echo "scale=2; ($t1 - $t0) / ($t2 - $t1)" | bc -l)"
    done
  done
}

printf '%-6s %-5s %-4s %10s %8s %8s %10s %8s %8s\n' where round kind wall_s retries failed \
  floor_s failed ratio
"$make_board" "$work/m1/board" "$nodes" >/dev/null
rm -f "$work/m1/board/c/KESTREL/Who.dat"
run_rounds "$work/m1/board" "$work/m2/board" volume sync
"$make_board" "$work/local" "$nodes" >/dev/null
rm -f "$work/local/c/KESTREL/Who.dat"
run_rounds "$work/local" "$work/local" local ""
