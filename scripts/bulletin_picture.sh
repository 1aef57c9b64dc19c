#!/usr/bin/env bash
# Draws docs/bulletin.png, the picture at the top of README.md: node 1's bulletin of the
# sample board after the morning that scripts/demo.sh plays (JOHN DOE's call, then JANE
# ROE's), as `kestrel show --html` writes it and headless Chromium paints it.
#   scripts/bulletin_picture.sh [BUILD_DIR]     the programs of BUILD_DIR (build/ unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=$PWD/docs/bulletin.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/kestrel" sample board >/dev/null
export KESTREL_DRIVE_C=$work/board/c KESTREL='C:\KESTREL'
call() {  # NODE RECORD ON SPEED OFF MINUTES
  "$build/kestrel" sample logon "$1" "$2" "$3" "$4" >/dev/null
  "$build/nodlog" "$1:ON"
  "$build/kestrel" sample logoff "$1" "$5" "$6" >/dev/null
  "$build/nodlog" "$1:OFF"
}
call 1 2 09:12 14400 09:40 28
call 1 3 10:05 2400 11:02 57
"$build/kestrel" show --node 1 --html bulletin.html
flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile"
       --hide-scrollbars --force-device-scale-factor=1 --window-size=810,290)
[[ $(id -u) != 0 ]] || flags+=(--no-sandbox)
chromium "${flags[@]}" --screenshot="$out" "file://$work/bulletin.html" 2>/dev/null
echo "Wrote $out"
