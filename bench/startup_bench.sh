#!/bin/sh
# The whole-process cost of `tkvtool stats FILE` against `cat FILE` (the goal:
# at most 1.3 times), and of `tkvtool export FILE --output OUT.fits` against
# `stats` (the goal: at most 1.3 times: FITS is written without a library), and
# of an export that loads a codec module (PNG) for comparison, with hyperfine
# (Debian: hyperfine). Also the shared libraries each command loads: the
# codec modules (libspng, libtiff, CFITSIO and what they pull in) are loaded
# only by the command that needs that format.
#   bench/startup_bench.sh [BUILD_DIR]     (default build/release; needs tkvtool)
set -eu
build=${1:-build/release}
tool=$(realpath "$build/cli/tkvtool")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" synth --kind signal --seed 3 --output "$work/image.tkv" >/dev/null

echo "shared libraries of tkvtool: $(ldd "$tool" | wc -l)"
loaded() { LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'calling init'; }
echo "libraries loaded by stats: $(loaded "$tool" stats "$work/image.tkv")"
echo "libraries loaded by export to FITS: $(loaded "$tool" export "$work/image.tkv" \
  --output "$work/out.fits")"
echo "libraries loaded by export to PNG: $(loaded "$tool" export "$work/image.tkv" \
  --output "$work/out.png")"
echo "libraries loaded by import of FITS: $(loaded "$tool" import "$work/out.fits" \
  --output "$work/back.tkv")"
hyperfine -N --warmup 50 --runs 500 --export-json "$work/times.json" \
  "cat $work/image.tkv" "$tool stats $work/image.tkv" \
  "$tool export $work/image.tkv --output $work/out.fits" \
  "$tool export $work/image.tkv --output $work/out.png"
/usr/bin/python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
cat, stats, fits, png = (min(r["times"]) for r in results)
median = lambda r: sorted(r["times"])[len(r["times"]) // 2]
print(f"best of runs: cat {cat * 1e3:.2f} ms, stats {stats * 1e3:.2f} ms "
      f"({stats / cat:.2f}x cat), export FITS {fits * 1e3:.2f} ms ({fits / stats:.2f}x stats), "
      f"export PNG {png * 1e3:.2f} ms")
print(f"median: stats / cat = {median(results[1]) / median(results[0]):.2f}x, "
      f"export FITS / stats = {median(results[2]) / median(results[1]):.2f}x")
PY
