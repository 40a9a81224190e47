#!/usr/bin/env bash
# The file services of the real program without a display: the edition's features decide which
# types the Open dialog offers and reads (a feature file named by the environment turns one off);
# a save into a folder that cannot be written and an open of a missing file reach the framework's
# file error; a Revert whose file was damaged after opening leaves the document and its pixels as
# they were, and one of a sound file brings the saved pixels back. Arguments: the program.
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
# Dark (painted) or light (paper) at each point of a PNG: "x,y" arguments after the file.
shades() {
  "$python" - "$@" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("L")
print(" ".join("dark" if image.getpixel(tuple(map(int, p.split(",")))) < 128 else "light" for p in sys.argv[2:]))
PY
}

# --- the Open dialog offers every file type this build reads, less one the features turn off ---
out="$work/types"
mkdir -p "$out"
{ echo "$new_line"; stroke 20.00 40.00 180.00 40.00; echo "save_as \"$out/a.pcx\" type 6 flags 0"
  echo "save_as \"$out/a.tga\" type 7 flags 0"; } >"$work/types.txt"
play "$work/types.txt"
[ "$status" -eq 0 ] && [ -s "$out/a.pcx" ] && [ -s "$out/a.tga" ] || fail "PCX and Targa saves: status $status ($err)"
echo 'open ""' >"$work/dialog.txt"
: >"$work/no-answers"
offered() {  # the Open dialog's filters in the latest log line
  grep "^FileOpenDialog" "$TESSARY_QUORVEL_LOG" | tail -1 | sed 's/.*\[\(.*\)\] -> .*/\1/'
}
TESSARY_FILE_DIALOG_ANSWERS="$work/no-answers" play "$work/dialog.txt"
list=$(offered)
for ext in rif tif psd bmp pcx tga gif jpg png frm; do
  [[ "$list" == *"(*.$ext)"* ]] || fail "the Open dialog does not offer .$ext: $list"
done
echo '<features><feature key="ft_PCX" enabled="false"/></features>' >"$work/features.xml"
TESSARY_FEATURES="$work/features.xml" TESSARY_FILE_DIALOG_ANSWERS="$work/no-answers" play "$work/dialog.txt"
list=$(offered)
[[ "$list" != *".pcx"* ]] || fail "PCX turned off, still offered: $list"
[[ "$list" == *"(*.tga)"* ]] || fail "turning PCX off took Targa too: $list"
# The type that is off is not read either; one still on is.
rm -f "$alerts"
echo "open \"$out/a.pcx\"" >"$work/open-pcx.txt"
TESSARY_FEATURES="$work/features.xml" play "$work/open-pcx.txt"
[ "$status" -ne 0 ] || fail "a PCX file opened with PCX turned off"
grep -q "This kind of file cannot be opened" "$alerts" 2>/dev/null || fail "no alert for the PCX file: $(cat "$alerts" 2>/dev/null)"
{ echo "open \"$out/a.tga\""; echo "save_as \"$out/from-tga.png\" type 3 flags 0"; } >"$work/open-tga.txt"
TESSARY_FEATURES="$work/features.xml" play "$work/open-tga.txt"
[ "$status" -eq 0 ] && [ "$(shades "$out/from-tga.png" 60,40 60,110)" = "dark light" ] ||
  fail "the Targa file did not open as it was saved: status $status ($err)"
# A feature file that cannot be read is said so, and the program goes on with the edition's set.
echo '<features><feature key="ft_PCX"' >"$work/broken.xml"
{ echo "open \"$out/a.pcx\""; echo "save_as \"$out/from-pcx.png\" type 3 flags 0"; } >"$work/open-pcx2.txt"
TESSARY_FEATURES="$work/broken.xml" play "$work/open-pcx2.txt"
[ "$status" -eq 0 ] && [ -s "$out/from-pcx.png" ] || fail "with a broken feature file the PCX file did not open: $status ($err)"
grep -q "feature file .*broken.xml.* could not be read" "$work/err" || fail "the broken feature file was not reported: $err"

# --- file errors reach the framework's file error, naming the file the user chose ---
out="$work/errors"
mkdir -p "$out/locked"
chmod 555 "$out/locked"
# Root writes anywhere: the program runs without that privilege, as a user would.
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --bounding-set -dac_override,-dac_read_search --inh-caps -dac_override,-dac_read_search)
for case in "1 rif" "3 png"; do
  set -- $case
  : >"$TESSARY_QUORVEL_LOG"
  { echo "$new_line"; stroke 20.00 40.00 180.00 40.00; echo "save_as \"$out/locked/x.$2\" type $1 flags 0"; } >"$work/locked.txt"
  # With alerts on, the scripted framework answers them and logs what it was asked to show.
  TESSARY_NO_ALERTS=0 TESSARY_FILE_DIALOG_ANSWERS="$work/no-answers" \
    timeout 120 "${as_user[@]}" "$program" --play "$work/locked.txt" --quit >"$work/out" 2>"$work/err"
  [ $? -ne 0 ] || fail "x.$2: a save into a read-only folder succeeded"
  grep -q "^IMessageBox::ShowFileError The file \"x.$2\" could not be created" "$TESSARY_QUORVEL_LOG" ||
    fail "x.$2: no file error in the framework's log: $(grep -i error "$TESSARY_QUORVEL_LOG")"
done
[ -z "$(ls -A "$out/locked")" ] || fail "the read-only folder got files: $(ls -A "$out/locked")"
: >"$TESSARY_QUORVEL_LOG"
echo "open \"$out/missing.png\"" >"$work/missing.txt"
TESSARY_NO_ALERTS=0 play "$work/missing.txt"
grep -q "^IMessageBox::ShowFileError The file \"missing.png\" could not be opened" "$TESSARY_QUORVEL_LOG" ||
  fail "no file error for a missing file: $(grep -i error "$TESSARY_QUORVEL_LOG")"

# --- Revert of a file damaged after opening: the document and its pixels stay as they were ---
out="$work/damaged"
mkdir -p "$out"
{ echo "$new_line"; stroke 20.00 40.00 180.00 40.00; echo "save_as \"$out/r.rif\" type 1 flags 0"
  echo "save_as \"$out/other.png\" type 3 flags 0"; } >"$work/make.txt"
play "$work/make.txt"
[ "$status" -eq 0 ] && [ -s "$out/r.rif" ] || fail "making r.rif: status $status ($err)"
# The Open dialog in the middle waits for its answer on a pipe: while it waits, the file of the
# document opened and painted before it is cut short. The dialog's document is closed again, so
# the revert is of the painted one, which is then saved and painted on.
{ echo "open \"$out/r.rif\""; stroke 20.00 110.00 180.00 110.00; echo 'open ""'; echo "close"; echo "revert"
  echo "save_as \"$out/after.png\" type 3 flags 0"; stroke 100.00 10.00 100.00 140.00
  echo "save_as \"$out/later.png\" type 3 flags 0"; } >"$work/revert-damaged.txt"
mkfifo "$work/answers"
rm -f "$alerts"
TESSARY_FILE_DIALOG_ANSWERS="$work/answers" timeout 120 "$program" --play "$work/revert-damaged.txt" --quit >"$work/out" 2>"$work/err" &
pid=$!
# The pipe opens once the program asks the dialog; should it end before asking, the wait ends too.
timeout 130 bash -c 'exec 3>"$1"; head -c 200 "$2" >"$3" && cat "$3" >"$2"; echo "$4" >&3' _ \
  "$work/answers" "$out/r.rif" "$work/cut.rif" "$out/other.png" 2>/dev/null || fail "the program never asked the Open dialog"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "revert of a damaged file: status $status ($(cat "$work/err"))"
grep -q "The file is damaged and cannot be read" "$alerts" 2>/dev/null || fail "no damage alert: $(cat "$alerts" 2>/dev/null)"
# the saved stroke, the stroke painted after opening, the stroke after the failed revert
[ -s "$out/after.png" ] && [ "$(shades "$out/after.png" 60,40 60,110 100,20)" = "dark dark light" ] ||
  fail "the document changed at the failed revert: $(shades "$out/after.png" 60,40 60,110 100,20)"
[ -s "$out/later.png" ] && [ "$(shades "$out/later.png" 60,40 60,110 100,20)" = "dark dark dark" ] ||
  fail "painting after the failed revert: $(shades "$out/later.png" 60,40 60,110 100,20)"

# --- Revert of a sound file: the saved pixels come back and painting goes on ---
out="$work/sound"
mkdir -p "$out"
{ echo "$new_line"; stroke 20.00 40.00 180.00 40.00; echo "save_as \"$out/r.rif\" type 1 flags 0"
  stroke 20.00 110.00 180.00 110.00; echo "revert"; stroke 100.00 10.00 100.00 140.00
  echo "save_as \"$out/r.png\" type 3 flags 0"; } >"$work/revert-sound.txt"
play "$work/revert-sound.txt"
[ "$status" -eq 0 ] || fail "revert: status $status ($err)"
[ "$(shades "$out/r.png" 60,40 60,110 100,20)" = "dark light dark" ] ||
  fail "after revert and a stroke: $(shades "$out/r.png" 60,40 60,110 100,20)"

[ "$failures" -eq 0 ] && echo "files_doors: all passed"
exit "$failures"
