#!/usr/bin/env bash
# How the optimiser's workers scale, and whether what slows them is inside the program:
#
#   bash tools/optimizer-scaling.sh [build/bench/bench_OptimizerBench] [WORKERS]
#
# Prints the load, then the optimiser benchmark (optimizeGrid and its control independentWorkers
# for 1, 4, 8 and all cores: combinations/s, CPU ms per combination, parallel efficiency), then
# the CPU ms per combination of WORKERS (default: the number of cores) separate processes running
# the one-worker control at the same time. Separate processes share no heap, atomics or cache
# lines: when their CPU time per combination rises as much as that of the same number of worker
# threads, the rise comes from the cores and caches the workers share, not from the program.
# Take the figures on a quiet machine: other processes on the cores raise every figure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$here/build/bench/bench_OptimizerBench}
workers=${2:-$(nproc)}
table() {
    python3 -c '
import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    print("%-46s %9.1f combinations/s %7.2f cpu_ms/combination %6.1f %% efficiency"
          % (b["name"], b.get("combinations/s", 0), b.get("cpu_ms/combination", 0), b.get("efficiency_%", 0)))'
}
echo "load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
"$bench" --benchmark_format=json 2>/dev/null | table
parts=$(mktemp -d)
trap 'rm -rf "$parts"' EXIT
for i in $(seq 1 "$workers"); do
    "$bench" --benchmark_filter='independentWorkers/1/' --benchmark_format=json >"$parts/$i.json" 2>/dev/null &
done
wait
cat "$parts"/*.json | python3 -c '
import json, sys
text = sys.stdin.read()
decoder, values, at = json.JSONDecoder(), [], 0
while at < len(text):
    while at < len(text) and text[at].isspace():
        at += 1
    if at == len(text):
        break
    document, at = decoder.raw_decode(text, at)
    values += [b["cpu_ms/combination"] for b in document["benchmarks"]]
print("%d separate processes, one worker each: %.2f cpu_ms/combination (mean)" % (len(values), sum(values) / len(values)))'
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
