#!/bin/sh
# Makes docs/measurement-views.png, -table.png, -histogram.png and
# -profile.png: the sample images subtracted, regions drawn on view 1 with the
# mouse, and the pages of the "測定" window, under a virtual X server.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target ui_measurement_screenshot tkvtool
scripts/make-samples.sh
mkdir -p docs
# Opened from a neutral folder, so that the pictures show no path of this machine.
neutral=/tmp/samples
mkdir -p "$neutral"
cp samples/image1-signal.tkv samples/image2-background.tkv "$neutral/"
xvfb-run -a -s "-screen 0 1600x1024x24" build/release/tests/ui/ui_measurement_screenshot \
  docs/measurement "$neutral/image1-signal.tkv" "$neutral/image2-background.tkv"
