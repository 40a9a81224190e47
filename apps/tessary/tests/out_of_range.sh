#!/usr/bin/env bash
# Numbers a script cannot hold: a brush size or a point beyond what the program's 16.16 values
# hold is refused at its line (status 1 and the line in the message) and nothing after it runs;
# the same script with a sane size paints and saves. Arguments: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"' EXIT

play() {  # script file; sets status and err
  timeout 120 "$program" --play "$1" --quit >"$work/out" 2>"$work/err"
  status=$?
  err=$(cat "$work/out" "$work/err")
}

script() {  # name, the size line, the stroke's middle point: writes $work/name.txt saving $work/name.png
  { echo 'new_3 "range" width 200 height 100 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 255 green 255 blue 255 movie 0 frames 1'
    echo "$2"
    echo 'stroke_start'
    echo 'pnt x 20.00 y 50.00 time 0 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00'
    echo "$3"
    echo 'pnt x 180.00 y 50.00 time 2 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00'
    echo 'stroke_end'
    echo "save_as \"$work/$1.png\" type 3 flags 0"; } >"$work/$1.txt"
}

sane_point='pnt x 100.00 y 50.00 time 1 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00'

# The control: a sane size paints and the picture is saved. (The size slider carries the log of
# the size: 4.0 is a brush of about 55 pixels; 12.0 would be the largest brush there is, whose
# pen set takes seconds and gigabytes to build.)
script sane 'size_slider 4.0' "$sane_point"
play "$work/sane.txt"
[ "$status" -eq 0 ] || fail "sane size: status $status ($err)"
[ -s "$work/sane.png" ] || fail "sane size: no picture saved"

# Each refused at its own line; the save after it never runs. A slider names the out-of-range
# code; a stroke point's line is refused by its handler, whose code the reader does not keep.
for case in "huge|size_slider 1e30|$sane_point|line 2: .*error 24" \
            "negative|size_slider -1e30|$sane_point|line 2: .*error 24" \
            "top|size_slider 32768|$sane_point|line 2: .*error 24" \
            "max|max_size_slider 1e300|$sane_point|line 2: .*error 24" \
            "point|size_slider 4.0|pnt x 1e30 y 50.00 time 1 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00|line 5: "; do
  IFS='|' read -r name size point want <<<"$case"
  script "$name" "$size" "$point"
  play "$work/$name.txt"
  [ "$status" -eq 1 ] || fail "$name: status $status, not refused ($err)"
  echo "$err" | grep -q -- "$want" || fail "$name: message '$err' lacks '$want'"
  [ -e "$work/$name.png" ] && fail "$name: the script went on and saved"
done

[ "$failures" -eq 0 ] && echo "out of range: all passed"
exit "$failures"
