#!/usr/bin/env bash
# The starting brush and the paint bucket together, played by the real program without a display:
# a closed ring stroked with the starting brush has soft edges (many grey levels, not two), and a
# bucket click inside it at the default options fills up to the ring with no lighter ring of
# pixels left between fill and stroke. Argument: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"' EXIT

ring=$("$python" -c '
import math
for i in range(73):
    a = i * 2 * math.pi / 72
    print("pnt x %.2f y %.2f time %d prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00" % (200 + 100 * math.cos(a), 150 + 100 * math.sin(a), i))')
for name in ring filled; do
  {
    echo 'new_3 "soft fill" width 400 height 300 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 255 green 255 blue 255 movie 0 frames 1'
    echo stroke_start
    echo "$ring"
    echo stroke_end
    [ "$name" = filled ] && echo "paint_bucket_click_3 x 200 y 150"
    echo "save_as \"$work/$name.png\" type 3 flags 0"
  } >"$work/$name.txt"
  timeout 120 "$program" --play "$work/$name.txt" --quit >"$work/$name.out" 2>&1 || fail "$name: $(cat "$work/$name.out")"
done

"$python" - "$work/ring.png" "$work/filled.png" >"$work/check" 2>&1 <<'PY' || fail "$(cat "$work/check")"
import math
import sys
from PIL import Image

ring = Image.open(sys.argv[1]).convert("L")
filled = Image.open(sys.argv[2]).convert("L")
levels = len(set(ring.getdata()))
if levels < 16:
    sys.exit("the starting brush's ring has only %d grey levels: not soft-edged" % levels)
# Along rays from the centre to the ring's solid core: the fill (black, the current colour) and
# the stroke meet without a lighter pixel between them.
worst = (0, (200, 150))
for step in range(360):
    a = step * math.pi / 180
    for r in range(100):
        p = (int(round(200 + r * math.cos(a))), int(round(150 + r * math.sin(a))))
        if ring.getpixel(p) < 8:
            break
        worst = max(worst, (filled.getpixel(p), p))
if worst[0] > 24:
    sys.exit("a seam of grey %d at %s between the fill and the ring" % worst)
PY

exit $((failures > 0))
