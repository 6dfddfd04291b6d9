#!/usr/bin/env bash
# Builds the fuzz targets (the `fuzz` preset) and runs each for SECONDS
# (default 60), starting from its seed corpus in fuzz/corpus/NAME and the
# corpus earlier runs grew in build/fuzz/corpus/NAME. Prints, per target, the
# inputs executed and the findings; a finding's input is kept in
# build/fuzz/findings/NAME/ (crash-*, timeout-*, oom-*, leak-*). Exits 1 when
# any target found something.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# Keep a finding, once understood and fixed, as a named fixture in
# tests/data/fuzz/NAME/: the test suite replays every file there.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: fuzz/run.sh [SECONDS] [TARGET...]" >&2; exit 2; }
shift $(( $# > 0 ? 1 : 0 ))

scripts/install-deps --test
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_all >/dev/null

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

root=$PWD
out=$root/build/fuzz
found=0
printf '%-17s %8s %12s %10s %9s\n' target seconds executions exec/s findings
for name in "${targets[@]}"; do
  binary=$out/fuzz_$name
  [[ -x "$binary" ]] || { echo "no fuzz target $name" >&2; exit 2; }
  corpus=$out/corpus/$name
  findings=$out/findings/$name
  mkdir -p "$corpus" "$findings"
  options=()
  [[ -f fuzz/$name.options ]] && read -r -a options < "fuzz/$name.options"
  [[ -f fuzz/$name.dict ]] && options+=("-dict=$root/fuzz/$name.dict")
  log=$out/$name.log
  rm -f "$findings"/*
  status=0
  ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
      "${options[@]}" "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  count=$(find "$findings" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  if [[ $status -ne 0 && $count -eq 0 ]]; then
    echo "fuzz_$name failed without leaving a finding (exit $status); see $log" >&2
    count=1
  fi
  printf '%-17s %8s %12s %10s %9s\n' "$name" "$seconds" "${executions:-?}" "${rate:-?}" "$count"
  if [[ $count -gt 0 ]]; then
    found=1
    grep -m3 -E '^(==[0-9]+==ERROR|SUMMARY|[a-z_]+: )' "$log" | sed 's/^/    /' || true
  fi
done
exit $found
