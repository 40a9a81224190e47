#!/usr/bin/env bash
# Watercolour in the real program without a display. The program starts with a lattice watercolour
# brush (its resources with the starting variant's method changed); a played stroke paints a
# watercolour layer of its own, saved as PNG with the paint under the stroke and white paper away
# from it, and as a native file whose layer block is a watercolour block carrying the layer's
# paper dye. Reopened and saved again, the native file and the PNG come out byte for byte the
# same. A "create_water_color" line makes a watercolour layer that the next stroke paints into.
# Arguments: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"' EXIT

# The program's resources, but for a starting brush of the lattice build-up method.
resources="$work/resources"
mkdir -p "$resources"
for entry in "$build/resources/"*; do ln -s "$(readlink -f "$entry")" "$resources/"; done
rm "$resources/StartingVariant.xml"
sed 's/pen-type="[A-Za-z]*"/pen-type="WetLBMBuildup"/; s/radius="8.0"/radius="12.0"/' \
  "$build/resources/StartingVariant.xml" >"$resources/StartingVariant.xml"
grep -q 'pen-type="WetLBMBuildup"' "$resources/StartingVariant.xml" || fail "no watercolour starting brush"
export TESSARY_RESOURCE_DIR="$resources"

play() {  # script file; sets status
  timeout 120 "$program" --play "$1" --quit >"$1.out" 2>&1
  status=$?
  [ "$status" -eq 0 ] || fail "$(basename "$1"): status $status ($(cat "$1.out"))"
}

# A stroke from (40, 70) to (140, 80); `offset` is added to every point (script points are
# relative to the origin of the layer painted, and a new watercolour layer starts 50 pixels out).
stroke() {  # offset
  echo "stroke_start"
  for i in 0 1 2 3 4 5; do
    printf 'pnt x %d.00 y %d.00 time %d prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00\n' \
      $((40 + 20 * i + $1)) $((70 + 2 * i + $1)) "$i"
  done
  echo "stroke_end"
}
new_document='new_3 "wet" width 200 height 150 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 255 green 255 blue 255 movie 0 frames 1'

# The native file's blocks: flags, rows, columns and whether chunks 0 to 2 are present, one line each.
blocks() {  # file
  "$python" - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
base = 0
while True:
    rows, cols, flags = struct.unpack('>hhH', data[base + 4:base + 10])
    table, = struct.unpack('>I', data[base + 26:base + 30])
    following, = struct.unpack('>I', data[base + 56:base + 60])
    chunks = ''
    if rows and cols:
        for i in range(3):
            offset, = struct.unpack('>I', data[base + table + 8 * i + 4:base + table + 8 * i + 8])
            chunks += '1' if offset else '0'
    print('%04x %d %d %s' % (flags, rows, cols, chunks))
    if not following:
        break
    base += following
EOF
}

# Pixels of a PNG through Pillow: each argument "x,y,want" with want "paint" (darker than 128 in
# every channel) or "paper" (white).
pixels() {  # png, cases...
  "$python" - "$@" <<'EOF'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert('RGB')
assert image.size == (200, 150), image.size
bad = []
for case in sys.argv[2:]:
    x, y, want = case.split(',')
    p = image.getpixel((int(x), int(y)))
    ok = max(p) < 128 if want == 'paint' else p == (255, 255, 255)
    if not ok:
        bad.append('%s: %s' % (case, p))
if bad:
    print('; '.join(bad))
    sys.exit(1)
EOF
}
along_stroke="40,70,paint 90,75,paint 140,80,paint 10,10,paper 190,140,paper 90,120,paper"

# A played stroke makes its watercolour layer and paints it.
{ echo "$new_document"; stroke 50
  echo "save_as \"$work/wet.rif\" type 1 flags 0"
  echo "save_as \"$work/wet.png\" type 3 flags 0"; } >"$work/stroke.txt"
play "$work/stroke.txt"
out=$(pixels "$work/wet.png" $along_stroke) || fail "stroke PNG: $out"
layer=$(blocks "$work/wet.rif" | sed -n 2p)
[ "$(blocks "$work/wet.rif" | wc -l)" = "2" ] || fail "stroke: blocks $(blocks "$work/wet.rif" | tr '\n' '|')"
case "$layer" in
  # the watercolour flag, the layer 50 pixels beyond the document, its colour and its paper dye
  *[89abcdef]" 250 300 11"?) ;;
  *) fail "stroke: layer block '$layer' is no watercolour block with its paper dye" ;;
esac

# Reopened and saved again: the same layer kind and data, the same picture.
{ echo "open \"$work/wet.rif\""
  echo "save_as \"$work/again.rif\" type 1 flags 0"
  echo "save_as \"$work/again.png\" type 3 flags 0"; } >"$work/reopen.txt"
play "$work/reopen.txt"
cmp -s "$work/wet.rif" "$work/again.rif" || fail "reopened watercolour document saves differently"
cmp -s "$work/wet.png" "$work/again.png" || fail "reopened watercolour document gives another PNG"

# "create_water_color" makes a watercolour layer over the document, and the stroke paints it.
{ echo "$new_document"; echo "create_water_color x 0 y 0 width 200 height 150"; stroke 0
  echo "save_as \"$work/made.rif\" type 1 flags 0"
  echo "save_as \"$work/made.png\" type 3 flags 0"; } >"$work/made.txt"
play "$work/made.txt"
out=$(pixels "$work/made.png" $along_stroke) || fail "create_water_color PNG: $out"
layers=$(blocks "$work/made.rif" | sed 1d | tr '\n' '|')
case "$layers" in
  *[89abcdef]" 150 200 11"?"|") ;;
  *) fail "create_water_color: layer blocks '$layers', want one watercolour layer over the document" ;;
esac

exit $((failures > 0))
