#!/usr/bin/env bash
# The headless script run of the real program without a display: `--play FILE --quit` ends with
# status 0 only when the script reached its end; bad scripts end with status 1 and a message that
# names where they stopped. Also the command line's refusals and a second launch handing its file
# to the running program. Arguments: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
running=
trap '[ -n "$running" ] && kill "$running" 2>/dev/null; rm -rf "$work"' EXIT

play() {  # script file; sets status and err
  timeout 120 "$program" --play "$1" --quit >"$work/out" 2>"$work/err"
  status=$?
  err=$(cat "$work/err")
}

# A script of known tokens plays to its end.
{ echo 'change_file "nothing open"'; echo 'paint_bucket_options_5 layer 0 with 0 tolerance 40 feather 3 antialias 1'
  echo 'paint_bucket_options what 3 with 1 direction 2'; } >"$work/good.txt"
play "$work/good.txt"
[ "$status" -eq 0 ] || fail "good script: status $status ($err)"

# Bad scripts: each ends with status 1 and a message that says where.
printf 'change_file "a"\n%.0s' 1 2 3 4 5 6 >"$work/line7.txt"
echo 'chnage_file "b"' >>"$work/line7.txt"
printf 'change_file "cut sh' >"$work/truncated.txt"
head -c 4096 /dev/urandom | tr -d '\n' | head -c 3000 >"$work/junk.txt"
{ printf 'change_file "'; head -c 10485760 /dev/zero | tr '\0' 'a'; printf '"\n'; } >"$work/long.txt"
for case in "line7.txt|line 7: .*error 2" "truncated.txt|line 1: " "junk.txt|line [0-9]*: " \
            "long.txt|line 1: " "missing.txt|cannot open the script" ; do
  file=${case%%|*}
  want=${case#*|}
  play "$work/$file"
  [ "$status" -eq 1 ] || fail "$file: status $status"
  echo "$err" | grep -q -- "$want" || fail "$file: message '$err' lacks '$want'"
done

# The options in any order; a refused line ends the run with status 1 wherever it stands, also
# as the last line with or without its line end.
for order in "--play FILE --quit" "--quit --play FILE" "--play --quit FILE"; do
  timeout 120 "$program" ${order/FILE/$work/good.txt} >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 0 ] || fail "$order: status $status ($(cat "$work/err"))"
done
new_doc='new_3 "x" width 100 height 80 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 255 green 255 blue 255 movie 0 frames 1'
printf '%s\nsize_slider abc\nsize_slider 10.0\n' "$new_doc" >"$work/middle.txt"
printf '%s\nsize_slider abc\n' "$new_doc" >"$work/last.txt"
printf '%s\nsize_slider abc' "$new_doc" >"$work/unended.txt"
for file in middle.txt last.txt unended.txt; do
  play "$work/$file"
  [ "$status" -eq 1 ] || fail "$file: a refused line gave status $status"
  echo "$err" | grep -q "line 2: " || fail "$file: message '$err' does not name line 2"
done

# The command line's own refusals.
timeout 30 "$program" --play >/dev/null 2>"$work/err"
[ $? -eq 1 ] || fail "--play without a file: status not 1"
grep -q "needs the script file" "$work/err" || fail "--play without a file: $(cat "$work/err")"

# A second launch hands its file to the running program and ends at once.
"$program" >"$work/first.out" 2>&1 &
running=$!
for _ in $(seq 1 300); do [ -S "$XDG_RUNTIME_DIR/tessary/requests" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/tessary/requests" ] || fail "no request channel"
[ "$(stat -c %a "$XDG_RUNTIME_DIR/tessary")" = "700" ] || fail "channel folder mode $(stat -c %a "$XDG_RUNTIME_DIR/tessary")"
echo x >"$work/handed.weaves"
timeout 30 "$program" "$work/handed.weaves"
[ $? -eq 0 ] || fail "second launch: status not 0"
alerts="$XDG_DATA_HOME/Tessary/alert_log.txt"
for _ in $(seq 1 100); do grep -q "handed.weaves" "$alerts" 2>/dev/null && break; sleep 0.1; done
grep -q "handed.weaves\" is a legacy weave library" "$alerts" || fail "the running program did not take the file: $(cat "$alerts" 2>/dev/null)"
kill -TERM "$running"
wait "$running"
running=

[ "$failures" -eq 0 ] && echo "play: all passed"
exit "$failures"
