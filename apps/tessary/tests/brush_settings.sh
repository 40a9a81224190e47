#!/usr/bin/env bash
# Brush settings that scripts carry by keyword, played by the real program without a display: a
# jitter setting changes the stroke that follows it (a hard round stroke gains partly covered
# pixels once its opacity jitters), and a setting whose owner the program lacks stops the script
# with status 1 and a message in the alert log instead of being skipped. Arguments: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"' EXIT
# The plain stroke is hard-edged, so any partly covered pixel comes from the jitter.
use_starting_method FlatOverwrite

script() {  # settings (one per line) name: a 200 x 100 document, the settings, one stroke, a PNG
  echo 'new_3 "brush settings" width 200 height 100 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 255 green 255 blue 255 movie 0 frames 1'
  printf '%b\n' "$1"
  echo stroke_start
  for i in $(seq 0 15); do
    echo "pnt x $((20 + i * 10)).00 y 50.00 time $i prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00"
  done
  echo stroke_end
  echo "save_as \"$work/$2.png\" type 3 flags 0"
}

play() {  # name: plays $work/name.txt; sets status and err
  timeout 120 "$program" --play "$work/$1.txt" --quit >"$work/$1.out" 2>"$work/$1.err"
  status=$?
  err=$(grep -v 'does not support raise' "$work/$1.err")
}

partly_covered() {  # png: prints the number of pixels neither paper nor full paint
  /usr/bin/python3 -c '
import sys
from PIL import Image
print(sum(1 for p in Image.open(sys.argv[1]).convert("L").getdata() if 0 < p < 255))' "$1"
}

script "" plain >"$work/plain.txt"
script "opacity_jitter 1.0\nmin_opacity_fraction 0.2" jitter >"$work/jitter.txt"
for name in plain jitter; do
  play "$name"
  [ "$status" -eq 0 ] || fail "$name: status $status ($err)"
  [ -s "$work/$name.png" ] || fail "$name: no PNG"
done
if [ -s "$work/plain.png" ] && [ -s "$work/jitter.png" ]; then
  plain=$(partly_covered "$work/plain.png")
  jitter=$(partly_covered "$work/jitter.png")
  [ "$plain" -eq 0 ] || fail "the hard stroke has $plain partly covered pixels"
  [ "$jitter" -gt 50 ] || fail "opacity jitter left only $jitter partly covered pixels"
fi

# The flow maps are not part of the program: their scale is refused where the script sets it.
script "flowmap_scale 2.5" flow >"$work/flow.txt"
play flow
[ "$status" -eq 1 ] || fail "flow map scale: status $status"
[ -e "$work/flow.png" ] && fail "flow map scale: the script went on past the refusal"
grep -q '"flowmap_scale", which this version cannot change yet' "$XDG_DATA_HOME/Tessary/alert_log.txt" 2>/dev/null ||
  fail "flow map scale: no message ($(cat "$XDG_DATA_HOME/Tessary/alert_log.txt" 2>/dev/null))"

# An unknown word is still refused at its line.
script "opacity_jiter 1.0" typo >"$work/typo.txt"
play typo
[ "$status" -eq 1 ] || fail "misspelt setting: status $status"
echo "$err" | grep -q "line 2: " || fail "misspelt setting: message '$err'"

[ "$failures" -eq 0 ] && echo "brush settings: all passed"
exit "$failures"
