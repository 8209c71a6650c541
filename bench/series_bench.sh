#!/bin/sh
# The series goals, measured side by side in one run (docs/performance.md):
# - tkvtool accumulate of 10,000 frames from the page cache against cat of the
#   same files to /dev/null, whole processes taken in turn round after round
#   (bench/series_bench.py tools), and its peak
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

PYTHONPATH="$build/python" /usr/bin/python3 "$here/series_bench.py" tools "$frames" --tkvtool "$tool"
ls "$frames"/*.tkv | sort -V | head -1000 > "$work/first1000.txt"
for list in "$work/first1000.txt" "$frames"; do
  /usr/bin/time -f "%M" -o "$work/rss" "$tool" accumulate "$list" --output "$work/sum.tkv" >/dev/null 2>&1
  echo "peak resident memory of accumulate over $(basename "$list"): $(($(cat "$work/rss") / 1024)) MiB"
done

TKVTOOL="$tool" PYTHONPATH="$build/python" /usr/bin/python3 "$here/series_bench.py" python "$frames"
