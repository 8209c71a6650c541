#!/bin/sh
# Makes the sample images in samples/ with a built tkvtool (the same files
# every time): a signal over a faint background as Image 1 with that
# background alone as Image 2, and a sparse pair for large search distances.
#
#   scripts/make-samples.sh [TKVTOOL]
set -eu
cd "$(dirname "$0")/.."

tool=${1:-build/release/cli/tkvtool}
mkdir -p samples
"$tool" synth --kind signal --seed 1 --output samples/image1-signal.tkv >/dev/null
"$tool" synth --kind background --seed 2 --output samples/image2-background.tkv >/dev/null
"$tool" synth --kind sparse --seed 3 --output samples/sparse1.tkv >/dev/null
"$tool" synth --kind sparse --seed 4 --output samples/sparse2.tkv >/dev/null
