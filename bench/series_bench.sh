#!/bin/sh
# The series goals, measured side by side in one run (docs/performance.md):
# - tkvtool accumulate of 10,000 frames from the page cache against cat of the
#   same files to /dev/null, whole processes (hyperfine), and its peak
#   resident memory at 1,000 and at 10,000 frames (/usr/bin/time -v);
# - tkvtool series with 20 regions over the same frames against accumulate;
# - the Python goals (bench/series_bench.py): tkv.accumulate against a numpy
#   loop, tkv.light_curve against a numpy mask-sum loop, and the Dask example
#   on one worker and on two.
# The 6.1 GB of frames are made once (bench/make_series_frames.py) in
# FOLDER, by default /work/series-bench/frames; keep them out of the checkout.
#   bench/series_bench.sh [BUILD_DIR] [FOLDER]     (default build/release)
set -eu
build=${1:-build/release}
frames=${2:-/work/series-bench/frames}
tool=$(realpath "$build/cli/tkvtool")
here=$(dirname "$0")
/usr/bin/python3 "$here/make_series_frames.py" "$frames"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"

# The frames in the page cache, as both commands will find them.
cat "$frames"/*.tkv > /dev/null
hyperfine --warmup 1 --runs 5 --export-json "$work/times.json" \
  "cat $frames/*.tkv > /dev/null" \
  "$tool accumulate $frames --output $work/sum.tkv" \
  "$tool series $frames --regions $frames/regions.reg --output $work/curve.csv"
/usr/bin/python3 - "$work/times.json" <<'PY'
import json, sys
cat, acc, series = (r for r in json.load(open(sys.argv[1]))["results"])
median = lambda r: sorted(r["times"])[len(r["times"]) // 2]
gb = 10000 * 614656 / 1e9
print(f"median wall: cat {median(cat):.2f} s ({gb / median(cat):.2f} GB/s), "
      f"accumulate {median(acc):.2f} s ({gb / median(acc):.2f} GB/s, "
      f"{median(cat) / median(acc) * 100:.0f} % of cat's rate), "
      f"series {median(series):.2f} s ({median(series) / median(acc):.2f}x accumulate)")
PY
ls "$frames"/*.tkv | sort -V | head -1000 > "$work/first1000.txt"
for list in "$work/first1000.txt" "$frames"; do
  /usr/bin/time -f "%M" -o "$work/rss" "$tool" accumulate "$list" --output "$work/sum.tkv" >/dev/null
  echo "peak resident memory of accumulate over $(basename "$list"): $(($(cat "$work/rss") / 1024)) MiB"
done

PYTHONPATH="$build/python" /usr/bin/python3 "$here/series_bench.py" "$frames"
