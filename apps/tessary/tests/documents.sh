#!/usr/bin/env bash
# Several documents and quitting, through the real program on the offscreen platform: scripts that
# leave two documents open end within seconds; quitting with a changed document asks, and the
# framework's scripted answer decides (cancel keeps the program and the document, don't save
# leaves the file as it was, save writes the change); `--play ... --quit` closes the script's
# documents without asking. Every process is ended by its own id. Arguments: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
running=
trap '[ -n "$running" ] && kill -KILL "$running" 2>/dev/null; rm -rf "$work"' EXIT
# The offscreen platform named outright keeps the alerts on, so the save prompt reaches the
# framework and takes its answers from the list each case writes.
export QT_QPA_PLATFORM=offscreen TESSARY_QUORVEL_ANSWERS="$work/answers"
: >"$work/answers"

new_line() {  # name
  echo "new_3 \"$1\" width 120 height 90 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 255 green 255 blue 255 movie 0 frames 1"
}
stroke_lines() {
  echo "stroke_start"
  for p in "10 10" "40 30" "70 50" "100 70"; do
    set -- $p
    echo "pnt x $1.00 y $2.00 time 0 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00"
  done
  echo "stroke_end"
}
play_quit() {  # script; sets status
  timeout -s KILL 30 "$program" --play "$1" --quit >"$work/out" 2>&1
  status=$?
}
# The pixel at (x, y) of a PNG as rrggbb, through Pillow.
pixel() {
  "$python" -c 'import sys; from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB"); print("%02x%02x%02x" % im.getpixel((int(sys.argv[2]), int(sys.argv[3]))))' "$@"
}

# Two files to open.
for name in one two; do
  { new_line "$name"; echo "save_as \"$work/$name.rif\" type 1 flags 0"; } >"$work/make-$name.txt"
  play_quit "$work/make-$name.txt"
  [ "$status" -eq 0 ] && [ -s "$work/$name.rif" ] || fail "making $name.rif: status $status ($(cat "$work/out"))"
done

# --- two documents at once settle: each run ends by itself within seconds ---
{ new_line fresh; echo "open \"$work/one.rif\""; } >"$work/new-open.txt"
{ echo "open \"$work/one.rif\""; echo "open \"$work/two.rif\""; } >"$work/open-open.txt"
for script in new-open open-open; do
  started=$SECONDS
  play_quit "$work/$script.txt"
  [ "$status" -eq 0 ] || fail "$script: status $status ($(head -c 300 "$work/out"))"
  [ $((SECONDS - started)) -le 20 ] || fail "$script: took $((SECONDS - started)) s"
  lines=$(grep -c "does not support raise" "$work/out")
  [ "$lines" -le 10 ] || fail "$script: $lines raise requests"
done

# Left open, the two windows settle: no more raise requests after the first second, and a
# SIGTERM (the documents are unchanged, so nothing is asked) ends the program at once.
"$program" --play "$work/new-open.txt" >"$work/open.out" 2>&1 &
running=$!
sleep 2
first=$(grep -c "does not support raise" "$work/open.out")
sleep 1
second=$(grep -c "does not support raise" "$work/open.out")
[ "$second" -eq "$first" ] || fail "two open windows keep raising ($first, then $second requests)"
kill -TERM "$running"
ended=
for _ in $(seq 1 50); do kill -0 "$running" 2>/dev/null || { ended=1; break; }; sleep 0.1; done
[ -n "$ended" ] || { fail "two open windows: SIGTERM did not end the program"; kill -KILL "$running"; }
wait "$running"
status=$?
running=
[ -z "$ended" ] || [ "$status" -eq 0 ] || fail "two open windows: status $status after SIGTERM"

# --- --quit closes a changed document without asking and leaves its file alone ---
cp "$work/one.rif" "$work/kept.rif"
{ echo "open \"$work/kept.rif\""; stroke_lines; } >"$work/changed-quit.txt"
before=$(md5sum <"$work/kept.rif")
: >"$TESSARY_QUORVEL_LOG"
play_quit "$work/changed-quit.txt"
[ "$status" -eq 0 ] || fail "--quit with a changed document: status $status"
grep -q "IMessageBox::show 9" "$TESSARY_QUORVEL_LOG" && fail "--quit asked about the changed document"
[ "$(md5sum <"$work/kept.rif")" = "$before" ] || fail "--quit wrote the changed document"

# --- quit with a changed document: the scripted answer decides ---
# answers: the list given to the framework; signals: how many SIGTERMs end the run; then whether
# the file must have changed.
quit_case() {  # name answers signals changed
  local name=$1 answers=$2 signals=$3 changed=$4
  cp "$work/one.rif" "$work/$name.rif"
  { echo "open \"$work/$name.rif\""; stroke_lines; } >"$work/$name.txt"
  printf '%b' "$answers" >"$work/answers"
  : >"$TESSARY_QUORVEL_LOG"
  local before
  before=$(md5sum <"$work/$name.rif")
  "$program" --play "$work/$name.txt" >"$work/$name.out" 2>&1 &
  running=$!
  for _ in $(seq 1 300); do grep -q "ISystemAccess::SetLaunchCallback" "$TESSARY_QUORVEL_LOG" && break; sleep 0.1; done
  sleep 1  # the script plays on the run loop's first pass
  local i prompts
  for i in $(seq 1 "$signals"); do
    kill -TERM "$running"
    for _ in $(seq 1 100); do
      prompts=$(grep -c "IMessageBox::show 9 .* -> " "$TESSARY_QUORVEL_LOG")
      [ "$prompts" -ge "$i" ] && break
      sleep 0.1
    done
    [ "$prompts" -ge "$i" ] || fail "$name: no save prompt after signal $i"
    if [ "$i" -lt "$signals" ]; then
      sleep 0.5
      kill -0 "$running" 2>/dev/null || fail "$name: the program ended though the quit was cancelled"
    fi
  done
  local ended=
  for _ in $(seq 1 100); do kill -0 "$running" 2>/dev/null || { ended=1; break; }; sleep 0.1; done
  if [ -z "$ended" ]; then
    fail "$name: still running after the answer"
    kill -KILL "$running"
  fi
  wait "$running"
  local status=$?
  running=
  [ -n "$ended" ] && [ "$status" -ne 0 ] && fail "$name: status $status"
  grep -q "Do you want to save the changes you made to" "$TESSARY_QUORVEL_LOG" || fail "$name: prompt text"
  local after
  after=$(md5sum <"$work/$name.rif")
  if [ "$changed" = yes ]; then
    [ "$after" != "$before" ] || fail "$name: the file was not saved"
  else
    [ "$after" = "$before" ] || fail "$name: the file was written"
  fi
}
quit_case dont-save '2\n' 1 no
quit_case cancel-then-dont-save '3\n2\n' 2 no
quit_case save '1\n' 1 yes

# The saved file reads back with the stroke in it, and the paper away from it stays white.
: >"$work/answers"
{ echo "open \"$work/save.rif\""; echo "save_as \"$work/save.png\" type 3 flags 0"; } >"$work/readback.txt"
play_quit "$work/readback.txt"
[ "$status" -eq 0 ] || fail "reading the saved file back: status $status ($(cat "$work/out"))"
if "$python" -c "import PIL" 2>/dev/null; then
  [ "$(pixel "$work/save.png" 40 30)" != "ffffff" ] || fail "the saved file has no stroke at (40, 30)"
  [ "$(pixel "$work/save.png" 110 5)" = "ffffff" ] || fail "the saved file is painted away from the stroke"
else
  echo "note: Pillow missing, the saved pixels were not checked"
fi

[ "$failures" -eq 0 ] && echo "documents: all passed"
exit "$failures"
