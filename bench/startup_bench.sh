#!/bin/sh
# The whole-process cost of `tkvtool stats FILE` against `cat FILE` (the goal:
# at most 1.3 times), and of a command that loads the image codecs
# (`export` to PNG) for comparison, with hyperfine (Debian: hyperfine). Also
# the shared libraries `stats` loads: the codecs (libtiff, libspng, CFITSIO
# and what they pull in) are loaded only by render, export and import.
#   bench/startup_bench.sh [BUILD_DIR]     (default build/release; needs tkvtool)
set -eu
build=${1:-build/release}
tool=$(realpath "$build/cli/tkvtool")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" synth --kind signal --seed 3 --output "$work/image.tkv" >/dev/null

echo "shared libraries of tkvtool: $(ldd "$tool" | wc -l)"
echo "libraries loaded by stats: $(LD_DEBUG=files "$tool" stats "$work/image.tkv" 2>&1 >/dev/null |
  grep -c 'calling init')"
echo "libraries loaded by export: $(LD_DEBUG=files "$tool" export "$work/image.tkv" \
  --output "$work/out.png" 2>&1 >/dev/null | grep -c 'calling init')"
hyperfine -N --warmup 50 --runs 500 --export-json "$work/times.json" \
  "cat $work/image.tkv" "$tool stats $work/image.tkv" \
  "$tool export $work/image.tkv --output $work/out.png"
/usr/bin/python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
cat, stats, export = (min(r["times"]) for r in results)
median = lambda r: sorted(r["times"])[len(r["times"]) // 2]
print(f"best of runs: cat {cat * 1e3:.2f} ms, stats {stats * 1e3:.2f} ms "
      f"({stats / cat:.2f}x cat), export {export * 1e3:.2f} ms")
print(f"median: stats / cat = {median(results[1]) / median(results[0]):.2f}x")
PY
