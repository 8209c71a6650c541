#!/bin/sh
# Makes the hicolor PNG icons beside this script from the program icon
# (../resources/MainIcon.xpm, drawn by make_icon.py). Needs ImageMagick. The
# build installs the committed PNGs; run this again after changing the icon.
set -eu
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  # Point sampling keeps the pixel-art icon sharp at every size.
  convert ../resources/MainIcon.xpm -filter point -resize "${size}x${size}" \
    -define png:exclude-chunks=date,time -strip "icons/${size}.png"
done
