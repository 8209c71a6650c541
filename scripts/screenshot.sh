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
# Opened from a neutral folder, so that the picture shows no path of this machine.
neutral=/tmp/samples
mkdir -p "$neutral"
cp samples/image1-signal.tkv samples/image2-background.tkv "$neutral/"
xvfb-run -a -s "-screen 0 1280x1024x24" build/release/tests/ui/ui_screenshot docs/screenshot.png \
  "$neutral/image1-signal.tkv" "$neutral/image2-background.tkv"
