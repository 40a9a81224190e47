#!/usr/bin/env bash
# Files through the real program without a display: a document with a painted layer saved as
# PNG, JPEG and PSD and read back by Pillow and psd-tools, with no temporary file left beside
# them; a Save As into a folder that cannot be written and an Open without a path asking the
# file dialog, which answers from the scripted answers; Revert with the document's window open, painting on after it; damaged
# and cut-short PNG and JPEG files, and PSD files of a depth and a mode the reader does not take,
# giving their messages in the alert log. Arguments: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"' EXIT
alerts="$XDG_DATA_HOME/Tessary/alert_log.txt"

play() {  # script file; sets status and err
  timeout 120 "$program" --play "$1" --quit >"$work/out" 2>"$work/err"
  status=$?
  err=$(grep -v "does not support raise" "$work/err")
}

new_line='new_3 "doc" width 200 height 150 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 255 green 255 blue 255 movie 0 frames 1'
stroke() {  # x0 y0 x1 y1
  echo "stroke_start"
  echo "pnt x $1 y $2 time 0 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00"
  echo "pnt x $3 y $4 time 1 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00"
  echo "stroke_end"
}

# --- a layered document in three foreign formats ---
out="$work/layered"
mkdir -p "$out"
{ echo "$new_line"; echo 'create_floater x 0 y 0 width 200 height 150'; stroke 20.00 75.00 180.00 75.00
  echo "save_as \"$out/a.png\" type 3 flags 0"; echo "save_as \"$out/a.jpg\" type 9 flags 0"
  echo "save_as \"$out/a.psd\" type 4 flags 0"; } >"$work/layered.txt"
play "$work/layered.txt"
[ "$status" -eq 0 ] || fail "layered saves: status $status ($err)"
leftovers=$(ls -A "$out" | grep -v -x -e a.png -e a.jpg -e a.psd)
[ -z "$leftovers" ] || fail "layered saves left: $leftovers"
"$python" - "$out" >"$work/read" 2>&1 <<'PY' || fail "layered files read back: $(cat "$work/read")"
import sys
from PIL import Image, ImageChops
from psd_tools import PSDImage
folder = sys.argv[1]
def dark(image):  # the box of the paint: pixels well away from the white paper
    grey = image.convert("L")
    return grey.point(lambda v: 255 if v < 128 else 0).getbbox()
boxes = {}
for name in ("a.png", "a.jpg"):
    image = Image.open(f"{folder}/{name}")
    image.load()
    assert image.size == (200, 150), (name, image.size)
    boxes[name] = dark(image.convert("RGB"))
psd = PSDImage.open(f"{folder}/a.psd")
assert psd.size == (200, 150), psd.size
layers = list(psd)
assert len(layers) == 2, [l.name for l in layers]
painted = [l for l in layers if l.topil().mode == "RGBA"]
assert painted and painted[0].topil().getextrema()[3][1] == 255, "the layer keeps no opaque paint"
boxes["a.psd"] = dark(psd.composite().convert("RGB"))
assert boxes["a.png"] is not None, "no paint in the PNG"
assert len(set(boxes.values())) == 1, boxes
PY

# --- Save As into a folder that cannot be written: the dialog is asked ---
mkdir -p "$work/answered"
echo "$work/answered/chosen.png" >"$work/dialog-answers"
{ echo "$new_line"; stroke 20.00 40.00 180.00 40.00; echo "save_as \"$work/missing/x.png\" type 3 flags 0"; } >"$work/dialog.txt"
TESSARY_FILE_DIALOG_ANSWERS="$work/dialog-answers" play "$work/dialog.txt"
[ "$status" -eq 0 ] || fail "save as through the dialog: status $status ($err)"
[ -s "$work/answered/chosen.png" ] || fail "the dialog's answer was not written: $(ls -A "$work/answered")"
grep -q "FileSaveDialog .* -> $work/answered/chosen.png" "$TESSARY_QUORVEL_LOG" || fail "no save dialog in the log"
# Without an answer the dialog cancels and the script stops as a failure.
: >"$work/no-answers"
TESSARY_FILE_DIALOG_ANSWERS="$work/no-answers" play "$work/dialog.txt"
[ "$status" -eq 1 ] || fail "cancelled save as: status $status"

# --- Open without a path asks the dialog, and the file it answers opens ---
echo "$work/layered/a.png" >"$work/open-answers"
{ echo 'open ""'; echo "save_as \"$work/opened.png\" type 3 flags 0"; } >"$work/open-dialog.txt"
TESSARY_FILE_DIALOG_ANSWERS="$work/open-answers" play "$work/open-dialog.txt"
[ "$status" -eq 0 ] || fail "open through the dialog: status $status ($err)"
grep -q "FileOpenDialog .* -> $work/layered/a.png" "$TESSARY_QUORVEL_LOG" || fail "no open dialog in the log"
"$python" -c "import sys; from PIL import Image; assert Image.open(sys.argv[1]).size == (200, 150)" "$work/opened.png" \
  2>"$work/read" || fail "the opened file did not become the document: $(cat "$work/read")"

# --- Revert with the window open, then paint on and save ---
out="$work/revert"
mkdir -p "$out"
{ echo "$new_line"; stroke 20.00 40.00 180.00 40.00; echo "save_as \"$out/r.rif\" type 1 flags 0"
  stroke 20.00 110.00 180.00 110.00; echo "revert"; stroke 100.00 10.00 100.00 140.00
  echo "save_as \"$out/r.png\" type 3 flags 0"; } >"$work/revert.txt"
play "$work/revert.txt"
[ "$status" -eq 0 ] || fail "revert: status $status ($err)"
"$python" - "$out/r.png" >"$work/read" 2>&1 <<'PY' || fail "reverted picture: $(cat "$work/read")"
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("L")
saved, reverted, after = image.getpixel((60, 40)), image.getpixel((60, 110)), image.getpixel((100, 75))
assert saved < 128, f"the saved stroke is gone ({saved})"
assert reverted > 200, f"the reverted stroke stayed ({reverted})"
assert after < 128, f"the stroke after the revert is missing ({after})"
PY

# --- damaged files give their messages ---
head -c 300 "$work/answered/chosen.png" >"$work/cut.png"
printf 'this is no picture at all, only some text in its place\n' >"$work/junk.png"
head -c 100 "$work/layered/a.jpg" >"$work/cut.jpg"
# The saved PSD made 1-bit and Lab: each refusal names what it refuses.
"$python" - "$work/layered/a.psd" "$work" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
for name, at, value in (('bitmap.psd', 22, 1), ('lab.psd', 24, 9)):
    changed = bytearray(data)
    changed[at:at + 2] = value.to_bytes(2, 'big')
    open(f"{sys.argv[2]}/{name}", 'wb').write(changed)
PY
for case in 'cut.png|"cut.png" is damaged or cut short' 'junk.png|"junk.png" is not a PNG file' \
            'cut.jpg|JPEG data could not be decoded.*cut.jpg' 'bitmap.psd|"bitmap.psd" is a 1-bit' \
            'lab.psd|"lab.psd" is a Lab colour'; do
  file=${case%%|*}
  want=${case#*|}
  rm -f "$alerts"
  echo "open \"$work/$file\"" >"$work/open.txt"
  play "$work/open.txt"
  grep -q -- "$want" "$alerts" 2>/dev/null || fail "$file: alert log '$(cat "$alerts" 2>/dev/null)' lacks '$want'"
done

[ "$failures" -eq 0 ] && echo "files: all passed"
exit "$failures"
