#!/usr/bin/env bash
# An artist's first session in the desktop program under a real X server: Xvfb on a free display,
# a small window manager, the program started plainly and driven with the mouse and keys through
# xdotool. Two pictures are handed over by second launches and open in windows of their own that
# fit the screen; a drag paints a stroke that shows in the window; the other window is brought
# forward by a click on its title bar and painted into; closing a changed window asks to save
# (cancel keeps it, don't save closes only that one) and the quit asks the same before the program
# ends. Screenshots (the start, a document with a stroke, two documents, the save prompt, and each
# window's own picture) go into the build tree as PNGs for a reviewer. Every process started here
# is ended by its id; each wait gives up with a clear failure after a bounded time. Argument: the
# program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"

shots="$build/screenshots/x_session"
mkdir -p "$shots"
rm -f "$shots"/*.png
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# The sanitizer build is left out: its slowness under a real X server makes the waits race, and
# the toolkit's X libraries report leaks of their own at exit.
# (The list is read whole: with pipefail, grep -q leaving early can end ldd with SIGPIPE.)
if ldd "$program" 2>/dev/null | grep libasan >/dev/null; then
  echo "skipped: the program is built with the sanitizers"
  exit 0
fi
for tool in Xvfb xdotool xwd xwdtopnm pnmtopng openbox; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/deps.sh installs it)"; exit 1; }
done

give_up=$((SECONDS + 300))
# Waits until the command succeeds, at most the given seconds (and never past the test's limit).
wait_for() {  # seconds, what, command...
  local until=$((SECONDS + $1)) what="$2"
  shift 2
  while ! "$@" >/dev/null 2>&1; do
    if ((SECONDS >= until || SECONDS >= give_up)); then
      fail "gave up waiting for $what"
      return 1
    fi
    sleep 0.2
  done
}
abort() {
  fail "$*"
  echo "screenshots in $shots"
  exit 1
}

# ---- The X server and the window manager ----
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 20 "the X server" test -s "$work/display" || abort "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
unset TESSARY_NO_ALERTS
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 20 "the window manager" xprop -root _NET_SUPPORTING_WM_CHECK || abort "no window manager"

screenshot() {  # name: the whole screen
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/$1.png" 2>/dev/null
  [ -s "$shots/$1.png" ] || fail "no screenshot $1"
}
# One window's content as the program drew it. (Under Xvfb the screen's copy of a toolkit window
# that lies wholly inside another window of the same program stays black although the window holds
# its pixels, plain toolkit windows alike, so the pixel checks read the window itself.)
window_shot() {  # window name
  xwd -id "$1" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shots/$2.png" 2>/dev/null
  [ -s "$shots/$2.png" ] || fail "no picture of window $2"
}
# The visible window titled exactly so; prints its id.
window_titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 | grep .; }
# The visible document window of a file (titled "name @ zoom"); prints its id.
window_named() { xdotool search --onlyvisible --name "^$1 @" 2>/dev/null | head -n1 | grep .; }
geometry() {  # window: sets X Y WIDTH HEIGHT of its content on the screen
  local info
  info=$(xwininfo -id "$1")
  X=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
  Y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
  WIDTH=$(echo "$info" | sed -n 's/^ *Width: *//p')
  HEIGHT=$(echo "$info" | sed -n 's/^ *Height: *//p')
}
alive() { kill -0 "$tessary" 2>/dev/null; }
# A prompt or dialog: the active window is the program's and not a document window.
prompt_shown() {
  local active pid
  active=$(xdotool getactivewindow 2>/dev/null) || return 1
  pid=$(xdotool getwindowpid "$active" 2>/dev/null) || return 1
  [ "$pid" = "$tessary" ] && ! xdotool getwindowname "$active" | grep -q ' @ '
}
answer() {  # tabs before the space: 0 save, 1 don't save, 2 cancel
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Tab; done
  xdotool key space
  sleep 0.7
}
# A drag with the left button along points "x,y" (screen coordinates), a move every few pixels.
drag() {
  local first=1 point
  for point in "$@"; do
    xdotool mousemove --sync "${point%,*}" "${point#*,}"
    if ((first)); then
      xdotool mousedown 1
      first=0
    fi
    sleep 0.02
  done
  xdotool mouseup 1
  sleep 0.5
}
# Points from (x0,y) to (x1,y) every 6 pixels.
line() {  # x0 x1 y
  local x
  for ((x = $1; x <= $2; x += 6)); do echo "$x,$3"; done
}
# Checks two screenshots: pixels at the "on" points changed, pixels at the "off" points did not.
compare() {  # before after "x,y x,y ..." "x,y ..." label
  "$python" - "$shots/$1.png" "$shots/$2.png" "$3" "$4" >"$work/compare" 2>&1 <<'PY' || fail "$5: $(cat "$work/compare")"
import sys
from PIL import Image

before = Image.open(sys.argv[1]).convert("RGB")
after = Image.open(sys.argv[2]).convert("RGB")
points = lambda text: [tuple(int(v) for v in p.split(",")) for p in text.split()]
changed = [p for p in points(sys.argv[3]) if before.getpixel(p) != after.getpixel(p)]
on = points(sys.argv[3])
if len(changed) < len(on) * 3 // 4:
    sys.exit("only %d of %d pixels along the path changed, e.g. %s stays %s" % (
        len(changed), len(on), [p for p in on if p not in changed][:1], before.getpixel([p for p in on if p not in changed][0])))
moved = [p for p in points(sys.argv[4]) if before.getpixel(p) != after.getpixel(p)]
if moved:
    sys.exit("pixels away from the path changed: %s from %s to %s" % (moved[0], before.getpixel(moved[0]), after.getpixel(moved[0])))
PY
}

# ---- Two pictures to hand over ----
"$python" - "$work" <<'PY' || abort "could not write the pictures"
import sys
from PIL import Image
# Larger than the screen, and smaller than it.
Image.new("RGB", (2000, 1400), (255, 255, 255)).save(sys.argv[1] + "/first.png")
Image.new("RGB", (500, 300), (255, 255, 255)).save(sys.argv[1] + "/second.png")
PY

# ---- Start-up without a file: the program runs and waits ----
"$program" >"$work/tessary.out" 2>&1 &
tessary=$!
pids+=($tessary)
wait_for 30 "the program's request channel" test -S "$XDG_RUNTIME_DIR/tessary/requests" ||
  abort "the program did not start: $(cat "$work/tessary.out")"
sleep 1
alive || abort "the program ended at start-up: $(cat "$work/tessary.out")"
xdotool search --onlyvisible --name '.' getwindowname %@ >"$work/windows-at-start" 2>/dev/null

# ---- The application frame's menu bar: File > New, a stroke, its undo and redo by their keys,
# Ctrl+S in the untitled document answered with a path, Ctrl+W, and the file reopened ----
wait_for 20 "the application frame" window_titled Tessary || abort "no application frame with the menu bar"
frame=$(window_titled Tessary)
screenshot start
geometry "$frame"
xdotool mousemove --sync $((X + 20)) $((Y + 8)) click 1   # File
sleep 0.7
xdotool mousemove --sync $((X + 47)) $((Y + 29)) click 1  # New, the menu's first item
wait_for 20 "the new document's window" window_named Untitled-1 || abort "File > New made no window"
untitled=$(window_named Untitled-1)
xdotool windowactivate --sync "$untitled" 2>/dev/null
sleep 0.5
geometry "$untitled"
window_shot "$untitled" new-before
y=$((Y + HEIGHT / 2))
x0=$((X + WIDTH / 2 - 150)) x1=$((X + WIDTH / 2 + 150))
drag $(line "$x0" "$x1" "$y")
window_shot "$untitled" new-stroke
on="" off=""
for ((x = x0 + 20; x <= x1 - 20; x += 20)); do on+="$((x - X)),$((y - Y)) "; off+="$((x - X)),$((y - Y + 90)) "; done
compare new-before new-stroke "$on" "$off" "the drag in the new document"
xdotool key ctrl+z
sleep 1
window_shot "$untitled" new-undone
compare new-before new-undone "" "$on $off" "Ctrl+Z after the stroke"
xdotool key ctrl+shift+z
sleep 1
window_shot "$untitled" new-redone
compare new-before new-redone "$on" "$off" "Ctrl+Shift+Z after the undo"
xdotool key ctrl+s
wait_for 10 "the save dialog" prompt_shown || abort "Ctrl+S in an untitled document asked for no file"
window_shot "$(xdotool getactivewindow)" save-dialog
xdotool type --delay 20 "$work/painted.rif"
xdotool key Return
wait_for 20 "the saved file" test -s "$work/painted.rif" || fail "the save dialog's answer wrote no file"
xdotool windowactivate --sync "$untitled" 2>/dev/null
xdotool key ctrl+w
wait_for 10 "the saved document to close" sh -c '! xdotool search --onlyvisible --name "^Untitled-1 @"' ||
  fail "Ctrl+W did not close the saved document"
timeout 30 "$program" "$work/painted.rif" >"$work/reopen.out" 2>&1 || fail "reopening: $(cat "$work/reopen.out")"
if wait_for 30 "the reopened file's window" window_named painted.rif; then
  reopened=$(window_named painted.rif)
  sleep 1
  window_shot "$reopened" reopened
  compare new-before reopened "$on" "$off" "the reopened file"
  xdotool windowactivate --sync "$reopened" 2>/dev/null
  xdotool key ctrl+w
  wait_for 10 "the reopened file to close" sh -c '! xdotool search --onlyvisible --name "^painted.rif @"'
fi

# ---- A picture handed over by a second launch opens in a window that fits the screen ----
timeout 30 "$program" "$work/first.png" >"$work/second-launch.out" 2>&1 ||
  fail "the second launch did not hand over its file: $(cat "$work/second-launch.out")"
wait_for 30 "the window of first.png" window_named first.png || abort "no window for a handed-over file"
first=$(window_named first.png)
sleep 1
geometry "$first"
((X >= 0 && Y >= 0 && X + WIDTH <= 1280 && Y + HEIGHT <= 800)) ||
  fail "the window (${WIDTH}x${HEIGHT} at $X,$Y) does not fit the 1280x800 screen"
# The picture does not fit: the window shows all of it at the largest zoom step that fits (50 %).
((WIDTH >= 1000 && HEIGHT >= 700)) || fail "the window (${WIDTH}x${HEIGHT}) is not the largest that fits"
xdotool getwindowname "$first" | grep -q ' @ 50%' || fail "first.png is not shown at 50 %: $(xdotool getwindowname "$first")"
screenshot document
window_shot "$first" first-before

# ---- A drag paints a stroke that shows ----
y=$((Y + HEIGHT / 2))
x0=$((X + WIDTH / 2 - 150)) x1=$((X + WIDTH / 2 + 150))
xdotool windowactivate --sync "$first" 2>/dev/null
drag $(line "$x0" "$x1" "$y")
screenshot stroke
window_shot "$first" first-stroke
on="" off=""
for ((x = x0 + 20; x <= x1 - 20; x += 20)); do on+="$((x - X)),$((y - Y)) "; off+="$((x - X)),$((y - Y + 90)) "; done
compare first-before first-stroke "$on" "$off" "the drag in first.png"

# ---- A second picture, brought forward and painted into; the first is switched back by a click ----
timeout 30 "$program" "$work/second.png" >>"$work/second-launch.out" 2>&1 || fail "the third launch failed"
wait_for 30 "the window of second.png" window_named second.png || abort "no window for the second file"
second=$(window_named second.png)
sleep 1
# Move it aside so the first window's title bar shows, as a user would drag it, and partly off the
# first window so the screen shows it too.
xdotool windowmove --sync "$second" 700 300 2>/dev/null
sleep 0.5
geometry "$first"
fx=$((X + 60)) fy=$((Y - 8))
xdotool mousemove --sync "$fx" "$fy" click 1
wait_for 10 "first.png to come forward" sh -c "[ \"\$(xdotool getactivewindow)\" = $first ]"
xdotool windowactivate --sync "$second" 2>/dev/null
wait_for 10 "second.png to come forward" sh -c "[ \"\$(xdotool getactivewindow)\" = $second ]"
geometry "$second"
window_shot "$second" second-before
y=$((Y + HEIGHT / 2))
x0=$((X + WIDTH / 2 - 120)) x1=$((X + WIDTH / 2 + 120))
drag $(line "$x0" "$x1" "$y")
screenshot two-documents
window_shot "$second" second-stroke
on="" off=""
for ((x = x0 + 20; x <= x1 - 20; x += 20)); do on+="$((x - X)),$((y - Y)) "; off+="$((x - X)),$((y - Y + 80)) "; done
compare second-before second-stroke "$on" "$off" "the drag in second.png"
# The first window kept its own stroke and took none of this one.
window_shot "$first" first-after
compare first-stroke first-after "" "$(for ((x = 40; x < 400; x += 40)); do echo -n "$x,40 "; done)" "first.png while painting second.png"

# ---- Closing a changed window asks to save: cancel keeps it, don't save closes it alone ----
# First the close button on the window manager's title bar, then its key (Alt+F4).
geometry "$second"
xdotool mousemove --sync $((X + WIDTH - 11)) $((Y - 10)) click 1
wait_for 10 "the save prompt" prompt_shown || abort "closing a changed window asked nothing"
screenshot save-prompt
window_shot "$(xdotool getactivewindow)" save-prompt-window
answer 2
window_named second.png >/dev/null || fail "cancel in the save prompt closed the window"
xdotool windowactivate --sync "$second" 2>/dev/null
xdotool key alt+F4
wait_for 10 "the save prompt again" prompt_shown || abort "the second close asked nothing"
answer 1
wait_for 10 "second.png to close" sh -c '! xdotool search --onlyvisible --name "^second.png @"'
window_named first.png >/dev/null || fail "closing one window closed the other"
alive || abort "the program ended when one window closed"

# ---- Quit asks the same for the window left: cancel keeps the program, don't save ends it ----
xdotool windowactivate --sync "$first" 2>/dev/null
xdotool key ctrl+q
wait_for 10 "the quit's save prompt" prompt_shown || abort "quitting with a changed document asked nothing"
answer 2
sleep 1
alive || fail "cancel in the quit's prompt ended the program"
window_named first.png >/dev/null || fail "cancel in the quit's prompt closed the window"
kill -TERM "$tessary"
wait_for 10 "the quit's save prompt again" prompt_shown || abort "the second quit asked nothing"
answer 1
wait_for 20 "the program to end" sh -c "! kill -0 $tessary" || abort "the program did not end after the quit"
wait "$tessary"
status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status after the quit"
[ -f "$work/first.png" ] && "$python" -c "
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
sys.exit(0 if im.getextrema() == ((255, 255), (255, 255), (255, 255)) else 'the picture was saved although the answer was not to')
" "$work/first.png" || fail "first.png changed on disk after don't save"

echo "screenshots in $shots"
exit $((failures > 0))
