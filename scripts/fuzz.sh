#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, with clang) into build-fuzz/ and runs each for SECONDS
# (default 60) on its corpus fuzz/corpus/<target>/, several at once.
#
#   scripts/fuzz.sh [--merge] [--seeds] [--keep-going] [SECONDS] [TARGET...]
#
# --keep-going  runs each target in a child process that carries on after a finding (for
#          long runs while a finding is open).
# --seeds  first writes the seed inputs from the board builder into fuzz/corpus/.
# --merge  afterwards adds the new inputs that reach new code to fuzz/corpus/<target>/.
# New inputs otherwise stay in build-fuzz/corpus/; an input that crashes a target or breaks
# one of its checks is kept in build-fuzz/findings/ (until the target's next run) and the
# script fails, naming it.
# NODLOG_FUZZ_JOBS sets how many targets run at once (default: half the cores, at most 6).
set -euo pipefail
cd "$(dirname "$0")/.."

merge=0
seeds=0
keep_going=()
seconds=60
targets=()
for arg in "$@"; do
  case $arg in
    --merge) merge=1 ;;
    --seeds) seeds=1 ;;
    --keep-going) keep_going=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1) ;;
    ''|*[!0-9]*) targets+=("$arg") ;;
    *) seconds=$arg ;;
  esac
done

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi

build=${NODLOG_FUZZ_BUILD_DIR:-build-fuzz}
if [[ ! -f $build/CMakeCache.txt ]]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNODLOG_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target fuzzers

if ((seeds)); then "$build/fuzz/fuzz_seeds" fuzz/corpus; fi
if ((${#targets[@]} == 0)); then
  for f in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$f" _fuzz)"); done
fi

jobs=${NODLOG_FUZZ_JOBS:-$(( $(nproc) / 2 ))}
((jobs > 6)) && jobs=6
((jobs < 1)) && jobs=1
logs=$build/fuzz-logs
mkdir -p "$logs" "$build/findings"

run_one() {
  local t=$1 fuzzer=$build/fuzz/${1}_fuzz
  [[ -x $fuzzer ]] || { echo "fuzz: no target $t" >"$logs/$t.log"; return 1; }
  mkdir -p "$build/corpus/$t" "fuzz/corpus/$t"
  rm -f "$build/findings/$t"-*
  # shellcheck disable=SC2086
  "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    $keep_going_flags \
    -artifact_prefix="$build/findings/$t-" "$build/corpus/$t" "fuzz/corpus/$t" \
    >"$logs/$t.log" 2>&1
}
export -f run_one
keep_going_flags=${keep_going[*]:-}
export build logs seconds keep_going_flags

failed=()
for t in "${targets[@]}"; do echo "$t"; done |
  xargs -P "$jobs" -I{} bash -c 'run_one {} || echo {} >>"$logs/failed"' || true
if [[ -f $logs/failed ]]; then mapfile -t failed <"$logs/failed"; rm -f "$logs/failed"; fi

# The last match of the extended regex $1 in log $2, less the prefix $3; empty when none.
last() { grep -oE "$1" "$2" | tail -1 | sed "s/^$3//" || true; }

printf '%-22s %10s %8s %8s %10s  %s\n' target executions exec/s coverage corpus result
for t in "${targets[@]}"; do
  log=$logs/$t.log
  runs=$(last '^stat::number_of_executed_units: *[0-9]+' "$log" 'stat::number_of_executed_units: *')
  [[ -n $runs ]] || runs=$(last '^#[0-9]+' "$log" '#')
  speed=$(last '^stat::average_exec_per_sec: *[0-9]+' "$log" 'stat::average_exec_per_sec: *')
  [[ -n $speed ]] || speed=$(last 'exec/s:? [0-9]+' "$log" 'exec\/s:* ')
  cov=$(last 'cov: [0-9]+' "$log" 'cov: ')
  corp=$(last 'corp: [0-9]+(/[0-9]+[bKM]*)?' "$log" 'corp: ')
  result=ok
  found=$(find "$build/findings" -name "$t-*" | wc -l)
  ((found == 0)) || result="$found finding(s) in $build/findings/"
  if [[ " ${failed[*]} " == *" $t "* ]]; then
    result="FAILED: $(last 'Test unit written to .*' "$log" 'Test unit written to ') (log: $log)"
  fi
  printf '%-22s %10s %8s %8s %10s  %s\n' "$t" "${runs:--}" "${speed:--}" "${cov:--}" \
    "${corp:--}" "$result"
done

if ((merge)); then
  for t in "${targets[@]}"; do
    "$build/fuzz/${t}_fuzz" -merge=1 "fuzz/corpus/$t" "$build/corpus/$t" >>"$logs/$t.merge.log" 2>&1 ||
      echo "fuzz: merging the corpus of $t failed (see $logs/$t.merge.log)" >&2
  done
fi
((${#failed[@]} == 0))
