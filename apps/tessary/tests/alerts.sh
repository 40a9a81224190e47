#!/usr/bin/env bash
# Messages of the real program without a display: a script that stops at an alert says the alert's
# words (not its number alone), a refused script line says what is wrong with it, and every alert
# given lands in the alert log even though no window showed it. Arguments: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"' EXIT
log="$XDG_DATA_HOME/Tessary/alert_log.txt"

play() {  # script text; sets status and err
  printf '%s\n' "$1" >"$work/script.txt"
  timeout 120 "$program" --play "$work/script.txt" --quit >"$work/out" 2>"$work/err"
  status=$?
  err=$(grep -v '^QStandardPaths' "$work/err")
}

for case in \
  'invert_selection|playback was stopped: This part of the script needs an open document\. (alert 173)' \
  'drop_all|This part of the script needs an open document\.' \
  'chnage_file "b"|line 1: The script could not be read: the keyword is not known (line 1)\. (error 2)' \
  'change_file|line 1: a quoted text is missing (error 8)'; do
  script=${case%%|*}
  want=${case#*|}
  play "$script"
  [ "$status" -eq 1 ] || fail "$script: status $status"
  echo "$err" | grep -q -- "$want" || fail "$script: message '$err' lacks '$want'"
  echo "$err" | grep -q '?[0-9]*_[0-9]*?' && fail "$script: a missing string in '$err'"
done

# The alerts shown on the way are in the log, one line each, in words.
[ -f "$log" ] || fail "no alert log at $log"
[ "$(grep -c '^Alert: This part of the script needs an open document\.$' "$log")" -eq 2 ] ||
  fail "the needs-a-document alerts are not logged: $(cat "$log" 2>/dev/null)"
grep -q '^Alert: The script could not be read: the keyword is not known (line 1)\.$' "$log" ||
  fail "the reader's alert is not logged: $(cat "$log" 2>/dev/null)"
grep -q '?[0-9]*_[0-9]*?' "$log" && fail "a missing string in the log: $(cat "$log")"

[ "$failures" -eq 0 ] && echo "alerts: all passed"
exit "$failures"
