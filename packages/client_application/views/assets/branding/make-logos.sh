#!/usr/bin/env bash
# Draws the product's wordmark for the light and the dark theme with ImageMagick: a rounded square
# in the theme's accent colour with a "K", then "Kordel" and "Call Center". The PNGs are committed;
# run this only to change them (needs `convert` and the DejaVu fonts).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
book=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
# name, accent, mark letter, text, secondary text (the kit's light and dark colour schemes)
while read -r name accent letter text secondary; do
  "${CONVERT:-convert}" -size 312x112 xc:none \
    -fill "$accent" -draw "roundrectangle 4,12 92,100 20,20" \
    -font "$bold" -pointsize 60 -fill "$letter" -gravity NorthWest -annotate +26+18 "K" \
    -font "$bold" -pointsize 50 -fill "$text" -annotate +114+14 "Kordel" \
    -font "$book" -pointsize 26 -fill "$secondary" -annotate +118+70 "Call Center" \
    -strip "$here/kordel-full-$name.png"
done <<'LIST'
light #1F6F6B #FFFFFF #1A1A17 #5C5C55
dark #4FB3AD #0E110F #F1EFE7 #A9A89F
LIST
