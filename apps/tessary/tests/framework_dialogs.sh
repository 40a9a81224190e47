#!/usr/bin/env bash
# The framework's Qt back end under the offscreen platform, driven by an actions file: a palette
# shown, pictured and closed by the user; a Window menu toggle showing and hiding a palette with
# its check mark following; then, on a PNG the program opens (a played script's
# open), Canvas Size run by its command key, its margins raised and confirmed, and the file saved:
# it has the new size; with Cancel it keeps its own. Arguments: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen TESSARY_QUORVEL_BACKEND=qt TESSARY_NO_ALERTS=1

run_actions() {  # actions file, then the program's arguments
  local actions="$1"
  shift
  : >"$work/log"
  TESSARY_QUORVEL_ACTIONS="$actions" timeout 120 "$program" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

# --- a palette: shown, pictured, closed by the user (its visibility follows) ---
cat >"$work/palette.txt" <<ACTIONS
show Panel|Layers
png $work/layers.png Panel|Layers
close Panel|Layers
quit
ACTIONS
run_actions "$work/palette.txt"
[ "$status" -eq 0 ] || fail "palette run: status $status ($(tail -3 "$work/err"))"
pngcheck -q "$work/layers.png" >/dev/null 2>&1 || fail "palette picture: $(pngcheck "$work/layers.png" 2>&1)"
grep -q "IPaletteManager: Panel|Layers shown" "$work/log" || fail "palette not shown: $(grep quorvel "$work/log")"
grep -q "IPaletteManager: Panel|Layers hidden" "$work/log" || fail "closing did not hide the palette"
grep -q "action \"jump\"" "$work/log" && fail "unexpected action"

# --- a Window menu toggle shows and hides its palette, and its check mark follows ---
cat >"$work/window.txt" <<ACTIONS
wait 200
open MenuPanels
trigger Panel|Color
open MenuPanels
trigger Panel|Color
open MenuPanels
quit
ACTIONS
run_actions "$work/window.txt"
[ "$status" -eq 0 ] || fail "window menu run: status $status"
marks=$(grep "^menu MenuPanels Panel|Color enabled=" "$work/log" | sed -n 's/.*checked=\([01]\).*/\1/p' | tr -d '\n')
[ "$marks" = "010" ] || fail "check marks of Panel|Color: '$marks', not 010: $(grep 'Panel|Color' "$work/log")"
grep -q "IPaletteManager: Panel|Color shown" "$work/log" || fail "the toggle did not show the palette"
grep -q "IPaletteManager: Panel|Color hidden" "$work/log" || fail "the second toggle did not hide the palette"

# --- Canvas Size through its command key ---
"$python" - "$work/in.png" <<'PY' || fail "fixture"
import sys
from PIL import Image
Image.new("RGB", (40, 30), (200, 30, 30)).save(sys.argv[1])
PY
size_of() { "$python" -c 'import sys; from PIL import Image; print("%dx%d" % Image.open(sys.argv[1]).size)' "$1"; }
for answer in ok cancel; do
  cp "$work/in.png" "$work/$answer.png"
  echo "open \"$work/$answer.png\"" >"$work/open-$answer.txt"
  cat >"$work/canvas.txt" <<ACTIONS
wait 300
run MenuCanvas|Canvas_Size
set Dlg-Canvas-Size-Top-Pixels 10
set Dlg-Canvas-Size-Right-Pixels 20
png $work/dialog-$answer.png Canvas Size
$answer Canvas Size
run MenuFile|Save
quit
ACTIONS
  run_actions "$work/canvas.txt" --play "$work/open-$answer.txt"
  grep -q 'IDialog::RunModal Canvas Size -> ' "$work/log" || fail "$answer: no Canvas Size dialog ran: $(grep quorvel "$work/log")"
  [ "$status" -eq 0 ] || fail "$answer run: status $status"
  pngcheck -q "$work/dialog-$answer.png" >/dev/null 2>&1 || fail "$answer: no picture of the dialog"
  want=$([ "$answer" = ok ] && echo 60x40 || echo 40x30)
  got=$(size_of "$work/$answer.png")
  [ "$got" = "$want" ] || fail "$answer: size $got, not $want"
done

[ "$failures" -eq 0 ] && echo "framework dialogs: all passed"
exit "$failures"
