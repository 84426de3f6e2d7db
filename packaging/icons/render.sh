#!/usr/bin/env bash
# Redraws the committed PNG icons from veldoran.svg (needs rsvg-convert from librsvg2-bin).
# Run it after changing the SVG and commit the PNGs: the build itself does not need the tool.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" veldoran.svg -o "hicolor/${size}x${size}/apps/veldoran.png"
done
