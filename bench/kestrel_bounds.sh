#!/usr/bin/env bash
# Peak memory and time of kestrel on inputs far larger than a board holds: show of a 16 MiB
# bulletin (to a terminal stream and as HTML) and check and who on a 16 MiB Kestrel.cfg.
# What they keep in memory is bounded by what they show, not by the size of the file.
# Usage: bench/kestrel_bounds.sh [MIB] (default 16).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${NODLOG_BUILD_DIR:-build}
mib=${1:-16}
[[ -x $build/kestrel && -x $build/make_board ]] || cmake --build "$build" --target kestrel make_board
build=$(cd "$build" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/make_board" "$work/board" >/dev/null
export KESTREL_DRIVE_C="$work/board/c" KESTREL='C:\KESTREL'
cd "$work/board/c"

python3 - "$mib" <<'PY'
import sys
size = int(sys.argv[1]) << 20
line = b"@X0B\xb3@X0F JOHN DOE                 SPRINGFIELD, IL   @X0E14400 @POS:70@14:35\r\n"
with open("Who1.BLT", "wb") as f:
    f.write(b"@X0F@CLS@\r\n" + line * (size // len(line)))
cfg = open("KESTREL/Kestrel.cfg", "rb").read()[:87]
open("KESTREL/Kestrel.cfg", "wb").write(cfg * (size // 87))
PY

measure() {
  local what=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  read -r seconds kb <"$work/time"
  printf '%-36s %8s s %8s KB peak\n' "$what" "$seconds" "$kb"
}
printf 'inputs of %s MiB\n' "$mib"
measure "show (terminal, colours)" "$build/kestrel" show --color always Who1.BLT
measure "show --html" "$build/kestrel" show Who1.BLT --html "$work/page.html"
measure "check 1 (16 MiB Kestrel.cfg)" "$build/kestrel" check 1
measure "who (16 MiB Kestrel.cfg)" "$build/kestrel" who
