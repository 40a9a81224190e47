#!/usr/bin/env bash
# The headless script run of the real program without a display: `--play FILE --quit` ends with
# status 0 only when the script reached its end; bad scripts end with status 1 and a message that
# names where they stopped. Also the command line's refusals and a second launch handing its file
# to the running program. Arguments: the program.
set -uo pipefail
program="$1"
build=$(cd "$(dirname "$program")/.." && pwd)
work=$(mktemp -d)
running=
trap '[ -n "$running" ] && kill "$running" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export TESSARY_RESOURCE_DIR="$build/resources"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime" TESSARY_QUORVEL_LOG="$work/log"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

play() {  # script file; sets status and err
  timeout 120 "$program" --play "$1" --quit >"$work/out" 2>"$work/err"
  status=$?
  err=$(cat "$work/err")
}

# A script of known tokens plays to its end.
for _ in 1 2 3; do echo 'change_file "nothing open"'; done >"$work/good.txt"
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
