#!/usr/bin/env bash
# The figures of `muravel place` in the README: placements per second on one
# core and the speed-up from one thread to every hardware thread, all from one
# run of the benchmark. Usage: bench/place_scaling.sh [build/release/muravel_bench]
set -euo pipefail
bench=${1:-build/release/muravel_bench}
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_filter='BM_RoomPlace' --benchmark_format=json --benchmark_repetitions=1 >"$json"
python3 - "$json" <<'PY'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
one = next(b for b in runs if b["name"].startswith("BM_RoomPlaceOneCore"))
scaling = [b for b in runs if b["name"].startswith("BM_RoomPlaceScaling")]
base = next(b for b in scaling if int(b["threads"]) == 1)["items_per_second"]
print(f"One core: {one['items_per_second']:.2f} placements a second "
      "(two speakers, three seats, order 20, 94 frequencies)")
print()
print("| threads | placements a second | per thread | speed-up over 1 thread |")
print("|---|---|---|---|")
for b in scaling:
    t = int(b["threads"])
    rate = b["items_per_second"]
    print(f"| {t} | {rate:.1f} | {rate / t:.2f} | {rate / base:.2f} |")
PY
