#!/usr/bin/env bash
# The paint bucket on a layer, played by the real program without a display: a new document, a
# layer, a closed rectangle stroked on it, a bucket click inside, saved as PNG. Played points are
# positions in the layer's own picture, so the rectangle is found in the unfilled picture first:
# after the click its inside holds the fill colour (black while no colour is chosen) and the paper
# around it stays white. Both click tokens are played: the recorded tool click and the fill at a
# point with exact matching. Argument: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"' EXIT


play() {  # name, bucket line ("" for none): writes the script and plays it; sets status
  local square=""
  for point in "100 100" "200 100" "300 100" "300 150" "300 200" "200 200" "100 200" "100 150" "100 100"; do
    square+="pnt x ${point% *}.00 y ${point#* }.00 time 0 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00"$'\n'
  done
  cat >"$work/$1.txt" <<SCRIPT
new_3 "bucket" width 400 height 300 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 255 green 255 blue 255 movie 0 frames 1
create_floater x 0 y 0 width 400 height 300
stroke_start
${square}stroke_end
$2
save_as "$work/$1.png" type 3 flags 0
SCRIPT
  timeout 120 "$program" --play "$work/$1.txt" --quit >"$work/$1.out" 2>&1
  status=$?
}

play none ""
[ "$status" -eq 0 ] || fail "without a click: status $status ($(cat "$work/none.out"))"
[ -s "$work/none.png" ] || fail "without a click: no PNG"

for click in "paint_bucket_click x 200 y 150" "paint_bucket_click_3 x 200 y 150"; do
  name=${click%% *}
  play "$name" "$click"
  [ "$status" -eq 0 ] || { fail "$name: status $status ($(cat "$work/$name.out"))"; continue; }
  [ -s "$work/$name.png" ] || { fail "$name: no PNG"; continue; }
  [ -s "$work/none.png" ] || continue
  "$python" - "$work/none.png" "$work/$name.png" >"$work/$name.check" 2>&1 <<'PY' || fail "$name: $(cat "$work/$name.check")"
import sys
from PIL import Image

stroked = Image.open(sys.argv[1]).convert("RGB")
filled = Image.open(sys.argv[2]).convert("RGB")
width, height = stroked.size
ink = [(x, y) for y in range(height) for x in range(width) if stroked.getpixel((x, y)) != (255, 255, 255)]
if not ink:
    sys.exit("the rectangle was not stroked")
left, right = min(x for x, _ in ink), max(x for x, _ in ink)
top, bottom = min(y for _, y in ink), max(y for _, y in ink)
if right - left < 150 or bottom - top < 70:
    sys.exit("the stroke is not the rectangle: %d,%d to %d,%d" % (left, top, right, bottom))
# Well inside the stroke, away from its width; well outside its bounds.
inside = [(x, y) for x in range(left + 30, right - 29, 20) for y in range(top + 30, bottom - 29, 10)]
outside = [(x, y) for x, y in [(left - 10, top - 10), (right + 10, bottom + 10), ((left + right) // 2, top - 10),
                                ((left + right) // 2, bottom + 10), (left - 10, (top + bottom) // 2), (width - 5, height - 5)]
           if 0 <= x < width and 0 <= y < height]
problems = []
for at in inside:
    if stroked.getpixel(at) != (255, 255, 255):
        problems.append("%s is not paper before the click" % (at,))
    if filled.getpixel(at) != (0, 0, 0):
        problems.append("%s is %s after the click, not the fill" % (at, filled.getpixel(at)))
for at in outside:
    if filled.getpixel(at) != (255, 255, 255):
        problems.append("%s outside the rectangle is %s: the fill leaked" % (at, filled.getpixel(at)))
if problems:
    sys.exit("; ".join(problems[:5]))
PY
done

exit $((failures > 0))
