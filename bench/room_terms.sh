#!/usr/bin/env bash
# The figures of `muravel room` in the README: image terms per second on one
# core for one response (two speakers, three seats, the default band, order
# 20), against a plain loop of complex exponentials measured in the same run.
# Usage: bench/room_terms.sh [build/release/muravel_bench]
set -euo pipefail
bench=${1:-build/release/muravel_bench}
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$bench" --benchmark_filter='BM_RoomResponse|BM_ImagePressureSum|BM_ComplexExponentialLimit' \
  --benchmark_format=json --benchmark_repetitions=5 --benchmark_report_aggregates_only=true >"$json"
python3 - "$json" <<'PY'
import json, sys
runs = {b["run_name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("aggregate_name") == "median"}
def rate(prefix):
    return next(b for name, b in runs.items() if name.startswith(prefix))["terms_per_s"]
limit = rate("BM_ComplexExponentialLimit")
print("| benchmark | what | terms a second | of the limit |")
print("|---|---|---|---|")
for name, what in [("BM_RoomResponse", "one response: images, gains and the sums"),
                   ("BM_ImagePressureSum", "the sums alone, images and gains built once"),
                   ("BM_ComplexExponentialLimit", "cos and sin of as many phases, nothing else")]:
    r = rate(name)
    ms = runs[next(n for n in runs if n.startswith(name))]["real_time"]
    print(f"| `{name}` | {what} | {r / 1e6:.1f} million | {r / limit:.2f} |")
PY
