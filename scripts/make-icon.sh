#!/usr/bin/env bash
# Draws the application icon (a quill over a written page) into src/resources/ at the sizes the
# desktop asks for. Needs ImageMagick 6; run again after changing the drawing, and change the
# hand-written src/resources/quillmark.svg (the scalable icon, same shapes) along with it.
set -euo pipefail
cd "$(dirname "$0")/.."
convert=${CONVERT:-convert}
out=src/resources
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT

# 256 x 256: page with a folded corner, lines of text, a dark quill laid across it.
"$convert" -size 256x256 xc:none \
    -fill '#f8f4e8' -stroke '#5b4a2f' -strokewidth 6 \
    -draw 'polygon 40,20 168,20 216,68 216,236 40,236' \
    -fill '#e2d8bd' -draw 'polygon 168,20 168,68 216,68' \
    -stroke '#8a7a5c' -strokewidth 8 \
    -draw 'line 68,100 150,100' -draw 'line 68,132 188,132' \
    -draw 'line 68,164 188,164' -draw 'line 68,196 140,196' \
    -stroke '#1d3557' -strokewidth 4 -fill '#457b9d' \
    -draw 'path "M 236,8 C 196,20 140,80 112,150 L 126,156 C 160,104 210,52 236,8 Z"' \
    -stroke '#a8dadc' -strokewidth 3 -draw 'line 226,18 124,148' \
    -stroke '#1d3557' -strokewidth 7 -draw 'line 120,152 96,214' \
    -fill '#1d3557' -stroke none -draw 'circle 95,216 95,222' \
    "$big"

for size in 16 32 48 64 128 256; do
    "$convert" "$big" -resize "${size}x${size}" "PNG32:$out/quillmark-$size.png"
done
