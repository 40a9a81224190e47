#!/usr/bin/env bash
# Tokens that play only when the document answers the player's questions (a selection, layers,
# a current layer), played by the real program without a display and checked by their pixels:
# four strokes on a layer taken back by four undos give the picture before them and four redos
# the painted one again; Drop All merges the layer into the picture; a selection loaded from a
# channel leaves the selection entry current, so a later stroke paints the picture; clear, cut
# and invert_selection act on the loaded selection; the new-watercolour-layer token plays.
# Arguments: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"' EXIT
# Pictures from separate runs are compared: a hard brush (see use_starting_method).
use_starting_method FlatOverwrite

new_document() {
  echo 'new_3 "t" width 200 height 150 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 255 green 255 blue 255 movie 0 frames 1'
}
stroke() {  # y: a horizontal stroke from x 20 to 140
  echo stroke_start
  for x in 20 60 100 140; do echo "pnt x $x.00 y $1.00 time 0 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00"; done
  echo stroke_end
}
four() { for _ in 1 2 3 4; do echo "$1"; done; }
layered() { new_document; echo 'create_floater x 0 y 0 width 200 height 150'; }
layer_strokes() { for y in 35 60 85 110; do stroke "$y"; done; }
whole_selection() {  # a channel turned to all selected, loaded as the selection
  echo 'new_mask mask_type 2 index 1'; echo invert_the_mask; echo 'load_selection mask_type 2 index 1 op 0'
}
save() { echo drop_all; echo "save_as \"$work/$1.png\" type 3 flags 0"; }

play() {  # name: plays $work/name.txt, which saves $work/name.png
  timeout 120 "$program" --play "$work/$1.txt" --quit >"$work/$1.out" 2>&1 || fail "$1: status $? ($(cat "$work/$1.out"))"
  [ -s "$work/$1.png" ] || fail "$1: no picture saved"
}

{ layered; save base; } >"$work/base.txt"
{ layered; layer_strokes; save painted; } >"$work/painted.txt"
{ layered; layer_strokes; four undo; save undone; } >"$work/undone.txt"
{ layered; layer_strokes; four undo; four redo; save redone; } >"$work/redone.txt"
{ new_document; whole_selection; echo sel_none; stroke 60; save channel_loaded; } >"$work/channel_loaded.txt"
{ new_document; stroke 35; whole_selection; echo clear; save cleared; } >"$work/cleared.txt"
{ new_document; stroke 35; whole_selection; echo cut; save cut; } >"$work/cut.txt"
{ new_document; whole_selection; echo invert_selection; stroke 60; save inverted; } >"$work/inverted.txt"
# The new watercolour layer's token plays (a token without a handler ends the playback).
{ new_document; echo create_new_water_color_layer; save watercolour; } >"$work/watercolour.txt"
for name in base painted undone redone channel_loaded cleared cut inverted watercolour; do play "$name"; done

cmp -s "$work/base.png" "$work/undone.png" || fail "four undos do not give back the layer before the strokes"
cmp -s "$work/painted.png" "$work/redone.png" || fail "four redos do not give back the painted layer"
cmp -s "$work/base.png" "$work/painted.png" && fail "the strokes on the layer left no paint after Drop All"

# name x y want: 'ink' (darker than mid-grey) or 'paper' (white).
checks=(
  "channel_loaded 60 60 ink" "channel_loaded 60 35 paper"
  "cleared 60 35 paper" "cut 60 35 paper"
  "inverted 60 60 paper"
)
/usr/bin/python3 - "$work" "${checks[@]}" >"$work/pixels" 2>&1 <<'PY' || fail "pixels: $(cat "$work/pixels")"
import sys
from PIL import Image
work, faults = sys.argv[1], []
for case in sys.argv[2:]:
    name, x, y, want = case.split()
    pixel = Image.open(f"{work}/{name}.png").convert("RGB").getpixel((int(x), int(y)))
    ink = sum(pixel) < 3 * 128
    if (want == "ink") != ink or (want == "paper" and pixel != (255, 255, 255)):
        faults.append(f"{name} ({x}, {y}): {pixel}, want {want}")
print("\n".join(faults))
sys.exit(1 if faults else 0)
PY

[ "$failures" -eq 0 ] && echo "document tokens: all passed"
exit "$failures"
