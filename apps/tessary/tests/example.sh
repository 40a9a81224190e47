#!/usr/bin/env bash
# The example painting played by the real program without a display, as scripts/run.sh plays it:
# the script with absolute save paths ends with status 0, the PNG copy passes pngcheck at the
# document's size, paint lies under every point of the script's strokes while the paper away from
# them stays white, the native file reopened and saved as PNG gives the same image, and a second
# run gives byte-identical files. Arguments: the program, the example script.
set -uo pipefail
program="$1"
template="$2"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"' EXIT
shopt -u patsub_replacement 2>/dev/null || true

play() {  # folder: writes the example into it and plays it; sets status
  mkdir -p "$1"
  local text
  text="$(cat "$template")"
  printf '%s\n' "${text//@OUTPUT@/$1}" >"$1/first-painting.txt"
  timeout 120 "$program" --play "$1/first-painting.txt" --quit >"$1.out" 2>&1
  status=$?
}

play "$work/first"
[ "$status" -eq 0 ] || fail "example: status $status ($(cat "$work/first.out"))"
for file in first-painting.rif first-painting.png; do
  [ -s "$work/first/$file" ] || fail "example: no $file"
done
pngcheck -v "$work/first/first-painting.png" >"$work/pngcheck" 2>&1 || fail "pngcheck: $(cat "$work/pngcheck")"
grep -q "800 x 600" "$work/pngcheck" || fail "PNG size: $(grep -m1 IHDR -A1 "$work/pngcheck")"

# Paint under every point of the script's strokes; the paper stays white away from them.
"$python" "$(dirname "${BASH_SOURCE[0]}")/example_pixels.py" "$work/first/first-painting.txt" \
  "$work/first/first-painting.png" 20,20 780,20 20,580 780,580 300,400 >"$work/pixels" 2>&1 ||
  fail "example pixels: $(cat "$work/pixels")"

# The bucket's fill: inside the closed square stroked by the third stroke the fill colour, black
# while no colour is chosen; the paper around the square stays white, so the fill did not leak
# through the stroke. Read through netpbm.
pixel() {  # png x y: prints the pixel as rrggbb
  pngtopnm "$1" | python3 -c '
import sys
data = sys.stdin.buffer.read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace(): at += 1
    if data[at:at + 1] == b"#":
        at = data.index(b"\n", at)
        continue
    end = at
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[at:end]); at = end
at += 1
width = int(fields[1]); x, y = int(sys.argv[1]), int(sys.argv[2])
print(data[at + 3 * (y * width + x):at + 3 * (y * width + x) + 3].hex())' "$2" "$3"
}
if command -v pngtopnm >/dev/null && command -v python3 >/dev/null; then
  for case in "590 450 000000" "500 380 000000" "680 520 000000" "440 450 ffffff" "590 320 ffffff" \
              "740 450 ffffff" "590 580 ffffff" "10 10 ffffff"; do
    set -- $case
    got=$(pixel "$work/first/first-painting.png" "$1" "$2")
    [ "$got" = "$3" ] || fail "pixel ($1, $2): $got, want $3"
  done
else
  echo "note: pngtopnm or python3 missing, pixels not checked"
fi
if python3 -c "import PIL" 2>/dev/null; then
  python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); assert im.size == (800, 600), im.size' \
    "$work/first/first-painting.png" || fail "Pillow refuses the PNG"
fi

# The native file reopened and saved as PNG gives the same PNG.
{ echo "open \"$work/first/first-painting.rif\""
  echo "save_as \"$work/reopened.png\" type 3 flags 0"; } >"$work/reopen.txt"
timeout 120 "$program" --play "$work/reopen.txt" --quit >"$work/reopen.out" 2>&1 ||
  fail "reopen: $(cat "$work/reopen.out")"
cmp -s "$work/first/first-painting.png" "$work/reopened.png" || fail "reopened native file gives another PNG"

# The same script again gives the same bytes (with a hard brush: see use_starting_method).
use_starting_method FlatOverwrite
play "$work/hard"
[ "$status" -eq 0 ] || fail "hard brush run: status $status"
play "$work/second"
[ "$status" -eq 0 ] || fail "second run: status $status"
for file in first-painting.rif first-painting.png; do
  cmp -s "$work/hard/$file" "$work/second/$file" || fail "second run: $file differs"
done

# Scripts that cannot finish end with status 1 and a message, and leave the files already at
# their targets as they were: a misspelled keyword (nothing plays) and a save into a missing folder.
cp -r "$work/first" "$work/kept"
text="$(cat "$template")"
native_line=$(grep -n '^save_as' "$template" | head -1 | cut -d: -f1)
png_line=$(grep -n '^save_as' "$template" | sed -n 2p | cut -d: -f1)
printf '%s\n' "${text//@OUTPUT@/$work/kept}" | sed "${png_line}s/^save_as/svae_as/" >"$work/misspelled.txt"
printf '%s\n' "${text//@OUTPUT@/$work/kept}" | sed "${native_line}s|\"[^\"]*\"|\"$work/missing/x.png\"|" >"$work/missing.txt"
for case in "misspelled.txt|line $png_line: .*error" "missing.txt|stopped at token 141"; do
  file=${case%%|*}
  want=${case#*|}
  timeout 120 "$program" --play "$work/$file" --quit >/dev/null 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "$file: status $status"
  grep -q -- "$want" "$work/err" || fail "$file: message '$(cat "$work/err")' lacks '$want'"
  for target in first-painting.rif first-painting.png; do
    cmp -s "$work/first/$target" "$work/kept/$target" || fail "$file: $target changed"
  done
done

exit $((failures > 0))
