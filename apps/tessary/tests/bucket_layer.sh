#!/usr/bin/env bash
# The paint bucket on a layer, played by the real program without a display: a new document, a
# layer, a closed square stroked on it, a bucket click inside, saved as PNG. Inside the square the
# fill colour (black while no colour is chosen) covers the paper, outside it the paper stays
# white; without the click the inside stays white, so the colour there is the fill's. Both click
# tokens are played: the recorded tool click and the fill at a document point.
# Argument: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"' EXIT

python=/usr/bin/python3
[ -x "$python" ] || python=python3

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

pixels() {  # png x,y...: prints each pixel as rrggbb, one a line
  "$python" - "$@" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
for at in sys.argv[2:]:
    x, y = map(int, at.split(","))
    print("%02x%02x%02x" % image.getpixel((x, y)))
PY
}

inside="200,150 130,125 270,180"
outside="20,20 380,280 200,20 200,280 20,150"

play none ""
[ "$status" -eq 0 ] || fail "without a click: status $status ($(cat "$work/none.out"))"
if [ -s "$work/none.png" ]; then
  for colour in $(pixels "$work/none.png" $inside $outside); do
    [ "$colour" = ffffff ] || fail "without a click: $colour where the paper should show"
  done
  [ "$(pixels "$work/none.png" 100,150)" != ffffff ] || fail "without a click: the square was not stroked"
else
  fail "without a click: no PNG"
fi

for click in "paint_bucket_click x 200 y 150" "paint_bucket_click_3 x 200 y 150"; do
  name=${click%% *}
  play "$name" "$click"
  [ "$status" -eq 0 ] || { fail "$name: status $status ($(cat "$work/$name.out"))"; continue; }
  [ -s "$work/$name.png" ] || { fail "$name: no PNG"; continue; }
  for colour in $(pixels "$work/$name.png" $inside); do
    [ "$colour" = 000000 ] || fail "$name: $colour inside the square, not the fill"
  done
  for colour in $(pixels "$work/$name.png" $outside); do
    [ "$colour" = ffffff ] || fail "$name: $colour outside the square: the fill leaked"
  done
done

exit $((failures > 0))
