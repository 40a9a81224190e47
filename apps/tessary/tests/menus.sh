#!/usr/bin/env bash
# The menu bar on the Qt back end, through the real program on the offscreen platform: File > New
# opens a document, a command whose operation is not built shows disabled, the New shortcut
# pressed in the frame or in a document window runs it once, the Window menu lists the documents and the modal
# state disables the bar. The framework plays the steps of an actions file and logs what it sees.
# Arguments: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
running=
trap '[ -n "$running" ] && kill -KILL "$running" 2>/dev/null; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen TESSARY_QUORVEL_BACKEND=qt TESSARY_NO_ALERTS=1
export TESSARY_QUORVEL_ACTIONS="$work/actions"

cat >"$work/actions" <<'STEPS'
wait 300
bars
open MenuFile
key Ctrl+n
wait 800
trigger MenuFile|New
wait 800
bars
key Ctrl+n
wait 800
open MenuWindow
modal on
bars
trigger MenuFile|Open
modal off
bars
STEPS

"$program" >"$work/out" 2>&1 &
running=$!
for _ in $(seq 1 300); do
  grep -q "^quorvel: actions done" "$work/log" 2>/dev/null && break
  kill -0 "$running" 2>/dev/null || break
  sleep 0.1
done
grep -q "^quorvel: actions done" "$work/log" 2>/dev/null || fail "the actions did not finish: $(tail -5 "$work/log" 2>/dev/null) $(tail -5 "$work/out")"
kill -TERM "$running" 2>/dev/null
wait "$running" 2>/dev/null
running=

# Always true: with pipefail, a grep -q that stops early may end cat with SIGPIPE.
log() { cat "$work/log"; return 0; }
# The frame holds the bar before any document is open.
log | grep -q "^menubar 0 on Tessary enabled=1" || fail "no enabled menu bar in the frame: $(log | grep menubar)"
# File menu: New enabled with its shortcut; Print, whose operation is not built, disabled.
log | grep -q "^menu MenuFile MenuFile|New enabled=1 .*Ctrl+N" || fail "New not enabled with Ctrl+N: $(log | grep 'MenuFile|New')"
log | grep -q "^menu MenuFile MenuFile|Print enabled=0" || fail "Print not disabled: $(log | grep 'MenuFile|Print')"
log | grep -q "^menu MenuFile submenu MenuTemplates" || fail "no Templates submenu"
# The key's New in the frame, the menu's New and the key's New in a document window each opened
# one document window, with the bar on it.
windows=$(log | grep -c "^IItemFactory menu bar on ")
[ "$windows" -eq 3 ] || fail "$windows document windows instead of 3: $(log | grep 'menu bar on\|^key')"
log | grep -q "^IItemFactory run MenuFile|New" || fail "the pick did not run New"
# The Window menu lists both documents after its separator, the current one checked.
entries=$(log | grep -c "^menu MenuWindow entry ")
[ "$entries" -eq 3 ] || fail "$entries document entries instead of 3: $(log | grep '^menu MenuWindow')"
log | grep -q "^menu MenuWindow entry 4 enabled=1 checked=1" || fail "the current document is not checked"
# Modal: every bar disabled and a pick refused; afterwards enabled again.
log | grep -q "^IBarManager::SetBarEnabled MainTessaryMenuBar 0" || fail "the modal state did not reach the bars"
modal_bars=$(log | sed -n '/^IBarManager::SetBarEnabled MainTessaryMenuBar 0/,/^IBarManager::SetBarEnabled MainTessaryMenuBar 1/p' | grep -c "^menubar .* enabled=0")
[ "$modal_bars" -eq 4 ] || fail "$modal_bars disabled bars in the modal state instead of 4"
log | grep -q "^trigger MenuFile|Open refused: disabled" || fail "a pick went through the modal state"
[ "$(log | grep '^menubar ' | tail -4 | grep -c 'enabled=1')" -eq 4 ] || fail "the bars stayed disabled"

[ "$failures" -eq 0 ] && echo "menus: all passed"
exit "$failures"
