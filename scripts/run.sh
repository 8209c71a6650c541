#!/bin/sh
# Builds the program and starts it on this display.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
# Only the window and the tool that makes the sample images: the tests,
# benchmarks and the Python module are built by scripts/test.sh.
cmake --build build/release -j "$(nproc)" --target TKVImageViewer tkvtool

# Sample images to open at once (samples/).
scripts/make-samples.sh
if [ -x build/release/ui/TKVImageViewer ]; then
  exec build/release/ui/TKVImageViewer
fi
exec build/release/cli/tkvtool --help
