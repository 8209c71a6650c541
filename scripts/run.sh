#!/bin/sh
# Builds the program and starts it on this display.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"

# Sample images to open at once, made by the tool (the same every time):
# a signal over a faint background as Image 1 with that background alone as
# Image 2, and a sparse pair for large search distances.
tool=build/release/cli/tkvtool
mkdir -p samples
"$tool" synth --kind signal --seed 1 --output samples/image1-signal.tkv >/dev/null
"$tool" synth --kind background --seed 2 --output samples/image2-background.tkv >/dev/null
"$tool" synth --kind sparse --seed 3 --output samples/sparse1.tkv >/dev/null
"$tool" synth --kind sparse --seed 4 --output samples/sparse2.tkv >/dev/null
if [ -x build/release/ui/TKVImageViewer ]; then
  exec build/release/ui/TKVImageViewer
fi
exec build/release/cli/tkvtool --help
