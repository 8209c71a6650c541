#!/bin/sh
# Makes docs/screenshot.png: the main window under a virtual X server, with
# the two sample images opened, their difference computed, the views zoomed
# and the pixel readout showing.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target ui_screenshot tkvtool
scripts/make-samples.sh
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x1024x24" build/release/tests/ui/ui_screenshot docs/screenshot.png \
  "$(pwd)/samples/image1-signal.tkv" "$(pwd)/samples/image2-background.tkv"
