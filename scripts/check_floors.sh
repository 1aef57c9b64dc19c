#!/usr/bin/env bash
# Fails when an include points up the floors of ARCHITECTURE.md (or sideways where the floors
# stand apart), and names each such include. A quoted include ("floor/file.h") counts; system
# headers (<...>) are free.
set -euo pipefail
cd "$(dirname "$0")/.."

# The folder of the files, then the floors (or single headers) their includes may name
# besides their own.
floors=(
  "src/platform:"
  "src/support:platform"
  "src/records:support platform/box_chars.h platform/ascii_case.h"
  "src/textwin:support platform"
  "src/frame:textwin records support platform"
  "src/wholog:frame textwin records support platform"
  "tools/kestrel/reading:records support platform messages"
  "tools/kestrel/checks:kestrel/reading records support platform messages"
  "tools/kestrel/views:kestrel/reading records support platform messages"
  "tools/kestrel/serve:kestrel/views kestrel/checks kestrel/reading records support platform messages"
  # commands/ also writes the sample board of `kestrel sample` with the board builder.
  "tools/kestrel/commands:kestrel/serve kestrel/views kestrel/checks kestrel/reading records support platform messages board"
  # The rest of tools/ stands on the library's lower floors, never on the run (the relay
  # looks at the board through kestrel's reading floor).
  "tools:records support platform messages board relay kestrel/reading"
)

status=0
mapfile -t files < <(git ls-files -- 'src/*.cc' 'src/*.h' 'tools/*.cc' 'tools/*.h')
for f in "${files[@]}"; do
  [[ -f $f && $f != src/main.cc ]] || continue
  own="" allowed=""
  for entry in "${floors[@]}"; do
    dir=${entry%%:*}
    if [[ $f == "$dir"/* ]]; then
      own=${dir#src/}
      own=${own#tools/}
      allowed=${entry#*:}
      break
    fi
  done
  [[ -n $own ]] || continue
  while IFS= read -r line; do
    target=${line#*\"}
    target=${target%%\"*}
    ok=0
    for floor in "$own" $allowed; do
      [[ $target == "$floor" || $target == "$floor"/* ]] && ok=1 && break
    done
    if ((!ok)); then
      echo "$f includes \"$target\", which is not below it (ARCHITECTURE.md)" >&2
      status=1
    fi
  done < <(grep -E '^#include "' "$f" || true)
done
exit $status
