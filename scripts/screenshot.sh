#!/bin/sh
# Makes docs/screenshot.png: the main window under a virtual X server, with
# the two sample images opened, their difference computed, the views zoomed,
# the pixel readout showing and Image 3 in a large view beside it. The
# samples are opened from a neutral folder, so that the picture shows no
# path of the machine it was made on.
set -eu
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target ui_screenshot tkvtool
scripts/make-samples.sh
mkdir -p docs /tmp/samples
cp samples/image1-signal.tkv samples/image2-background.tkv /tmp/samples/
xvfb-run -a -s "-screen 0 1600x1024x24" build/release/tests/ui/ui_screenshot docs/screenshot.png \
  /tmp/samples/image1-signal.tkv /tmp/samples/image2-background.tkv
