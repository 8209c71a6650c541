#!/bin/sh
# Builds the program and starts it on this display.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
# Only the window and the tool that makes the sample images: the tests,
# benchmarks and the Python module are built by scripts/test.sh.
cmake --build build/release -j "$(nproc)" --target TKVImageViewer tkvtool

# Sample images (samples/), opened into views 1 and 2 so that a first start
# shows images: a signal over a faint background, and that background alone.
scripts/make-samples.sh
if [ -x build/release/ui/TKVImageViewer ]; then
  exec build/release/ui/TKVImageViewer samples/image1-signal.tkv samples/image2-background.tkv
fi
exec build/release/cli/tkvtool --help
