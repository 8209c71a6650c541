#!/bin/sh
# Measures every goal of the subtraction engine side by side in one run, with
# the figures each goal is stated in:
#
#   1. SparseBackground_d200 and CornerBlock_d200 in process (tkvbench)
#   2. a new engine's first subtraction at distance 200 beyond a warm one's
#   3. two threads against one, in process (tkvbench) and in Python (a pool)
#   4. tkvtool diff heavy (Poisson 0.01 - 2) and sparse at distance 200
#      against tkvtool sum of the same pair, whole processes
#   5. a subtraction at distance 200 in a fresh Python thread against a warm one
#   6. dense Poisson 20 - 20 at distance 10 against the plain algorithm
#   7. every other subtraction workload and per-image benchmark, and with
#      BASE set, the same runs of another build (say main's) beside them
#
#   bench/engine_goals.sh [BUILD_DIR]          (default build/release)
#   BASE=/path/to/main/build bench/engine_goals.sh
#
# Needs tkvbench, tkvtool and the Python module of the build. Times are best
# of several runs; CPU times are the ones to trust when other programs share
# the machine, and the thread rows only on a quiet one.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
base=${BASE:-}
python=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

section() { printf '\n== %s\n' "$1"; }

bench() {  # BUILD FILTER [ARGS...]: tkvbench's own table and ratios
  b=$1 filter=$2
  shift 2
  "$b/bench/tkvbench" --benchmark_filter="$filter" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_display_aggregates_only=true \
    "$@" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' | grep -v '_stddev\|_cv\|_mean'
}

section "1, 2, 3, 7: the engine in process (median of 5; ratios by wall and CPU time)"
bench "$build" 'Subtract/(Fast|Warm)/|BM_'
if [ -n "$base" ]; then
  section "the same, build $base"
  bench "$base" 'Subtract/Fast/|BM_'
fi

section "6: dense Poisson 20 - 20 at distance 10 against the plain algorithm (one run each)"
"$build/bench/tkvbench" --benchmark_filter='Subtract/(Fast|Literal)/Dense20_d10/' 2>/dev/null |
  sed 's/\x1b\[[0-9;]*m//g' | sed -n '/^workload .*literal/,/^$/p'

section "4: whole processes, best of 20 (tkvtool, CPU and wall time)"
tool=$build/cli/tkvtool
"$tool" synth --kind sparse --seed 3 --output "$work/sparse1.tkv" >/dev/null
"$tool" synth --kind sparse --seed 4 --output "$work/sparse2.tkv" >/dev/null
"$tool" synth --kind dense --seed 5 --output "$work/dense2.tkv" >/dev/null
for t in "$tool" ${base:+"$base/cli/tkvtool"}; do
  $python - "$t" "$work" <<'PY'
import os, subprocess, sys, time
tool, work = sys.argv[1], sys.argv[2]
def best(args, runs=20):
    cpu, wall = float("inf"), float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        child = subprocess.Popen([tool, *args, "--output", f"{work}/out.tkv"],
                                 stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = min(wall, time.perf_counter() - start)
        cpu = min(cpu, usage.ru_utime + usage.ru_stime)
        assert status == 0, args
    return cpu, wall
rows = {
    "sum": ["sum", f"{work}/sparse1.tkv", f"{work}/dense2.tkv"],
    "diff heavy d200": ["diff", f"{work}/sparse1.tkv", f"{work}/dense2.tkv", "--distance", "200"],
    "sum sparse": ["sum", f"{work}/sparse1.tkv", f"{work}/sparse2.tkv"],
    "diff sparse d200": ["diff", f"{work}/sparse1.tkv", f"{work}/sparse2.tkv", "--distance", "200"],
}
got = {name: best(args) for name, args in rows.items()}
print(tool)
for name, (cpu, wall) in got.items():
    print(f"  {name:18} cpu {cpu * 1e3:7.2f} ms   wall {wall * 1e3:7.2f} ms")
for diff, total, goal in (("diff heavy d200", "sum", 1.6), ("diff sparse d200", "sum sparse", 1.3)):
    (dc, dw), (sc, sw) = got[diff], got[total]
    print(f"  {diff} / {total}: cpu {dc / sc:.2f}x  wall {dw / sw:.2f}x  (goal <= {goal})")
PY
done

section "3, 5: Python (pool of 8 pairs, 1 thread against 2; fresh thread against warm)"
PYTHONPATH=$build/python $python bench/python_bench.py threads
PYTHONPATH=$build/python $python bench/python_bench.py fresh
