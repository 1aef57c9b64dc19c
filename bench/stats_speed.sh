#!/usr/bin/env bash
# CPU time and peak memory of `kestrel stats` on one node's caller log of 100 MB and of 1 GB,
# beside `wc -l` on the same file (both read it from the page cache: each is run once first).
# The log is PCBoard's 64-byte records: log-ons of both forms (with and without the node
# field), the detail lines of what each call did (connect, caller number, security, a
# conference, downloads with their batch totals, uploads, doors, messages, lost carriers, now
# and then a line of no known form), minutes, log-offs and rules, over some hundred callers
# and many days.
# Usage: bench/stats_speed.sh [MB ...] (default 100 1000). Needs that much space in $TMPDIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${NODLOG_BUILD_DIR:-build}
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(100 1000)
[[ -x $build/kestrel && -x $build/make_board ]] || cmake --build "$build" --target kestrel make_board
build=$(cd "$build" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/make_board" "$work/board" 1 >/dev/null
export KESTREL_DRIVE_C="$work/board/c" KESTREL='C:\KESTREL'
log="$work/board/c/PCB/MAIN/CALLER1"

generate() {
  python3 - "$1" "$log" <<'PY'
import sys
size = int(sys.argv[1]) * 1000 * 1000
def rec(text):
    return text.encode("cp437")[:62].ljust(62) + b"\r\n"
calls = []
names = ["CALLER %03d" % i for i in range(300)]
cities = ["SPRINGFIELD, IL", "DAYTON, OH", "JACKSON, TN", "AUSTIN, TX"]
day = 0
block = bytearray()
for i in range(4000):
    if i % 40 == 0:
        day += 1
    date = "%02d-%02d-94" % (1 + day // 28 % 12, 1 + day % 28)
    hour, minute = i % 24, i % 60
    name, city = names[i * 7 % 300], cities[i % 4]
    node = "(%d) " % (1 + i % 3) if i % 2 else ""
    speed = "14400E" if i % 3 else "2400"
    block += rec("%s (%02d:%02d) %s%s (%s) (G) %s" % (date, hour, minute, node, name, speed, city))
    # What the call did, in PCBoard's detail forms (docs/caller-log-format.md).
    block += rec("      => CONNECT %s/ARQ/V32/LAPM/V42BIS" % speed.rstrip("E"))
    block += rec("      Caller Number: 1,%03d,%03d" % (i // 1000 % 1000, i % 1000))
    block += rec("      Caller Security: %d" % (10 + i % 5 * 10))
    block += rec("      %s (%d) Conference Joined" % (["Support", "Chatter", "Games"][i % 3], 1 + i % 3))
    if i % 3 == 0:
        block += rec("      (D) FILE%04d.ZIP  Completed using Z (B)  T/E=%d  CPS=%d" % (i % 500, i % 3, 1500 + i % 400))
        block += rec("      Batch Dnld: 1  Bytes: %d  Avg. CPS: %d" % (50000 + i * 7 % 90000, 1500 + i % 400))
    if i % 7 == 0:
        block += rec("      (U) NEW%04d.ZIP  Completed using Y  T/E=0  CPS=%d" % (i % 900, 1400 + i % 300))
    if i % 4 == 0:
        block += rec("      Opened Door (%s) at %02d:%02d" % (["MAIL", "TW2", "LORD"][i % 3], hour, minute))
        block += rec("      Back from DOS at %02d:%02d" % (hour, (minute + 3) % 60))
    if i % 5 == 0:
        block += rec("      Message Left: #%d" % i)
    if i % 97 == 0:
        block += rec("      A line of no known form")
    if i % 11 == 0:
        block += rec("      Carrier Lost ...")
    block += rec("      Minutes Used: %d" % (i % 50 + 1))
    if i % 11:
        block += rec("%s (%02d:%02d) %s%s Off Normally" % (date, hour, (minute + 5) % 60, node, name))
    block += rec("*" * 62)
with open(sys.argv[2], "wb") as f:
    f.write(rec("*" * 62))
    written = 64
    while written + len(block) <= size:
        f.write(block)
        written += len(block)
PY
}

measure() {
  local what=$1
  shift
  "$@" >/dev/null 2>&1 || true
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  read -r seconds user sys kb <"$work/time"
  printf '  %-14s %6s s wall %6s s user %6s s sys %8s KB peak\n' "$what" "$seconds" "$user" "$sys" \
    "$kb"
}
for mb in "${sizes[@]}"; do
  generate "$mb"
  printf 'caller log of %s MB (%s bytes)\n' "$mb" "$(stat -c %s "$log")"
  measure "wc -l" wc -l "$log"
  measure "kestrel stats" "$build/kestrel" stats
  "$build/kestrel" stats | sed -n "1s/^/  /p"
  rm -f "$log"
done
