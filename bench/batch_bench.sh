#!/bin/sh
# Times one `tkvtool diff --pairs` call over many pairs of the 3,001-scan
# workload (3,000 photons in one pixel over a low background, distance 10)
# and compares the time per pair with what a pair costs at least: the engine
# alone plus reading two files and writing one (from tkvbench). Also the rate
# on one core against all cores, and the peak memory for 50 and 200 pairs.
#   bench/batch_bench.sh [BUILD_DIR]     (default build/release; needs tkvtool and tkvbench)
set -eu
build=${1:-build/release}
tool=$build/cli/tkvtool
bench=$build/bench/tkvbench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The workload: two low backgrounds, Image 2 with 3,000 photons at [320, 240],
# the count at byte 256 + ((240 - 1) * 640 + 320 - 1) * 2, big-endian.
"$tool" synth --kind background --mean 0.05 --seed 11 --output "$work/one.tkv" >/dev/null
"$tool" synth --kind background --mean 0.05 --seed 12 --output "$work/two.tkv" >/dev/null
printf '\013\270' | dd of="$work/two.tkv" bs=1 seek=306814 conv=notrunc status=none
list() {  # N: a list of N pairs, each written to its own file
  i=0
  while [ "$i" -lt "$1" ]; do
    echo "$work/one.tkv $work/two.tkv $work/out/$i.tkv"
    i=$((i + 1))
  done >"$work/list$1"
}
list 50
list 200

# Best of five by wall time: seconds, peak memory (kB) and CPU seconds (user,
# system) of one batch. On a busy machine the wall time of several jobs says
# little; the CPU time per pair shows whether the jobs cost more work.
run() {  # PAIRS JOBS
  best=""
  for _ in 1 2 3 4 5; do
    # Fresh outputs, and the previous run's written pages on disk, so that no
    # run pays for the writeback of another.
    rm -rf "$work/out" && mkdir "$work/out" && sync
    /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$tool" diff --pairs "$work/list$1" --jobs "$2" >/dev/null
    line=$(cat "$work/time")
    best=$(printf '%s\n%s\n' "$best" "$line" | awk 'NF' | sort -n | head -1)
  done
  echo "$best"
}

"$bench" --benchmark_filter='Subtract/Fast/TallPixel3000_d10|BM_ReadTkv|BM_WriteTkv' \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true >/dev/null 2>&1
cores=$(nproc)
one=$(run 200 1)
all=$(run 200 "$cores")
small=$(run 50 "$cores")

/usr/bin/python3 - "$work/bench.json" "$one" "$all" "$small" "$cores" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
def ms(prefix):
    for r in runs:
        if r["name"].startswith(prefix) and r.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r["time_unit"]]
            return r["real_time"] * scale
    raise SystemExit("no benchmark " + prefix)
engine, read, write = ms("Subtract/Fast/TallPixel3000_d10"), ms("BM_ReadTkv"), ms("BM_WriteTkv")
floor = engine + 2 * read + write
(t1, m1, u1, s1), (tn, mn, un, sn), (ts, ms_, _, _) = (
    map(float, a.split()) for a in sys.argv[2:5])
cores = sys.argv[5]
per1, pern = t1 * 1000 / 200, tn * 1000 / 200
print(f"engine {engine:.2f} ms + 2 reads {2*read:.3f} ms + write {write:.3f} ms = {floor:.2f} ms a pair")
print(f"200 pairs, 1 job:      {t1:.2f} s, {per1:.2f} ms a pair = {per1/floor:.2f}x the floor (goal <= 3)")
print(f"200 pairs, {cores} jobs:     {tn:.2f} s, {pern:.2f} ms a pair; {t1/tn:.2f}x the one-job rate (goal >= 1.6 on 2 cores)")
print(f"CPU a pair:            1 job {(u1+s1)*5:.2f} ms, {cores} jobs {(un+sn)*5:.2f} ms")
print(f"max RSS, {cores} jobs:       50 pairs {ms_/1024:.1f} MB, 200 pairs {mn/1024:.1f} MB")
PY
