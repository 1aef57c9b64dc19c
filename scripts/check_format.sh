#!/usr/bin/env bash
# Fails when a C++ file that git tracks differs from what clang-format (.clang-format) makes of
# it, and prints the command that formats those files.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cc' '*.h')
unformatted=()
for f in "${files[@]}"; do
  [[ -f $f ]] || continue
  clang-format --style=file "$f" | cmp -s - "$f" || unformatted+=("$f")
done
if ((${#unformatted[@]})); then
  echo "These files differ from .clang-format:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "Format them with: clang-format -i ${unformatted[*]}" >&2
  exit 1
fi
