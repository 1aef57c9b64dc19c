#!/usr/bin/env bash
# What a DOSBox node's log-on step costs the caller: the time from the step's rename of its
# event (N1.T0 to N1.E0) to the step going on (its DEL of the answer it read), for EVENTS
# log-ons of node 1 of the sample board, one after the other, through the built relay and the
# shipped batch files in Debian's DOSBox (headless). The times are taken on the host, from
# the spool directory's inotify notices. Reports the median, the quartiles and the extremes.
# Usage: bench/relay_step.sh [EVENTS] (default 40).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${NODLOG_BUILD_DIR:-build}")
events=${1:-40}
[[ -x $build/nodlog-relay && -x $build/make_board ]] ||
  cmake --build "$build" --target nodlog nodlog-relay make_board

work=$(mktemp -d)
relay=
trap '[[ -n $relay ]] && kill "$relay" 2>/dev/null; rm -rf "$work"' EXIT
"$build/make_board" "$work/sample" >/dev/null
"$build/make_board" logon "$work/sample" 1 2 14:35 14400
c=$work/sample/c
mkdir -p "$c/NODLOG/SPOOL"
cp packaging/dosbox/*.BAT packaging/dosbox/NLWAIT.COM "$c/NODLOG/"
{
  printf '@ECHO OFF\r\n'
  for ((i = 0; i < events; i++)); do printf 'CALL C:\\NODLOG\\NLON.BAT 1\r\n'; done
} >"$c/STEPS.BAT"
sed -e "s|^spool = .*|spool = '$c/NODLOG/SPOOL'|" -e "s|^user = .*|user = '$(id -un)'|" \
  -e "s|^C = .*|C = '$c'|" packaging/relay.toml >"$work/relay.toml"
cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
memsize=4
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c $c
c:
CALL C:\\STEPS.BAT
exit
CONF

"$build/nodlog-relay" --config "$work/relay.toml" 2>"$work/relay.log" &
relay=$!
# The notices, timed from here on: the event's arrival and the answer's removal.
python3 - "$c/NODLOG/SPOOL" "$work/times" <<'PY' &
import ctypes, os, struct, sys, time
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init1(0)
IN_MOVED_TO, IN_DELETE = 0x80, 0x200
libc.inotify_add_watch(fd, sys.argv[1].encode(), IN_MOVED_TO | IN_DELETE)
with open(sys.argv[2], "w") as out:
    out.write("ready\n")
    out.flush()
    while True:
        buf = os.read(fd, 4096)
        now = time.monotonic()
        at = 0
        while at < len(buf):
            _, mask, _, size = struct.unpack_from("iIII", buf, at)
            name = buf[at + 16:at + 16 + size].rstrip(b"\0").decode()
            at += 16 + size
            if mask & IN_MOVED_TO and name.startswith("N1.E"):
                out.write(f"E {now}\n")
            elif mask & IN_DELETE and name.startswith("N1.A"):
                out.write(f"A {now}\n")
            out.flush()
PY
watcher=$!
until [[ -s $work/times ]] && grep -q serving "$work/relay.log"; do sleep 0.1; done
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=$work dosbox -conf "$work/dosbox.conf" -exit \
  >/dev/null 2>&1
sleep 0.2
kill "$watcher"
kill "$relay"
wait "$relay" || true
relay=
python3 - "$work/times" "$events" <<'PY'
import statistics, sys
lines = [l.split() for l in open(sys.argv[1]) if l[0] in "EA"]
spans, start = [], None
for kind, t in lines:
    if kind == "E":
        start = float(t)
    elif start is not None:
        spans.append(float(t) - start)
        start = None
spans.sort()
n = len(spans)
if n == 0:
    sys.exit("no step went on: see the relay's log")
q = statistics.quantiles(spans, n=4) if n > 1 else [spans[0]] * 3
print(f"{n} of {sys.argv[2]} log-on steps, from the event's rename to the step going on:")
print(f"  median {statistics.median(spans) * 1000:.0f} ms, quartiles {q[0] * 1000:.0f} and "
      f"{q[2] * 1000:.0f} ms, least {spans[0] * 1000:.0f} ms, most {spans[-1] * 1000:.0f} ms")
PY
