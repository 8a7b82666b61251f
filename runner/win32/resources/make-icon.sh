#!/usr/bin/env bash
# Makes the program's icon vexo.ico (icon group 101 of vexo.rc) from vexo-icon.svg: headless
# Chromium draws the drawing at each size Windows shows an icon in (drawn, not scaled from another
# size), and the PNGs go into the .ico as they are (PNG entries, which Windows reads since Vista).
# The .ico is committed; run this after a change of the drawing. ImageMagick would do both steps,
# but its SVG and ICO coders are often switched off by a restrictive policy.xml.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp vexo-icon.svg "$work/"
cat >"$work/icon.html" <<'HTML'
<html><body style="margin:0;background:transparent"><img src="vexo-icon.svg" style="width:100vw;height:100vh;display:block"></body></html>
HTML
sizes=(16 20 24 32 40 48 64 256)
for size in "${sizes[@]}"; do
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --default-background-color=00000000 \
    --user-data-dir="$work/profile" --window-size="$size,$size" --screenshot="$work/$size.png" \
    "file://$work/icon.html" >/dev/null 2>&1
done
python3 - "$work" "${sizes[@]}" <<'PY'
import struct, sys
work, sizes = sys.argv[1], [int(s) for s in sys.argv[2:]]
images = [open(f"{work}/{s}.png", "rb").read() for s in sizes]
entries, offset = b"", 6 + 16 * len(images)
for size, png in zip(sizes, images):
    assert png[16:24] == struct.pack(">II", size, size), f"{size}.png is not {size}x{size}"
    entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
    offset += len(png)
with open("vexo.ico", "wb") as ico:
    ico.write(struct.pack("<HHH", 0, 1, len(images)) + entries + b"".join(images))
print(f"vexo.ico: {len(images)} sizes, {offset} bytes")
PY
