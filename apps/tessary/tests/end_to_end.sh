#!/usr/bin/env bash
# The real program under the offscreen platform with fresh XDG folders: start-up, a quit on
# SIGTERM in the shutdown order, the stored preference record, and the refusals of a missing or
# wrong framework library. Arguments: the program, a library without the framework's entries.
set -uo pipefail
program="$1"
noentry="$2"
build=$(cd "$(dirname "$program")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

export QT_QPA_PLATFORM=offscreen TESSARY_NO_ALERTS=1 TESSARY_RESOURCE_DIR="$build/resources"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime" TESSARY_QUORVEL_LOG="$work/log"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

wait_for() {  # file, text, seconds
  for _ in $(seq 1 $(($3 * 10))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# --- start-up, handed-over files, quit on SIGTERM ---
mkdir "$work/folder"
"$program" "$work/missing.rif" "$work/folder" >"$work/out" 2>&1 &
pid=$!
wait_for "$work/log" "application-loaded" 30 || fail "no application-loaded in the log"
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "status $status after SIGTERM"
order=$(grep -n -e "SendMessage application-loaded" -e "IMenuManager::Shutdown" -e "EndUserExperience" "$work/log" | cut -d: -f2- | tr '\n' '|')
[ "$order" = "IItemFactory::SendMessage application-loaded|IMenuManager::Shutdown|EndUserExperience|" ] || fail "shutdown order: $order"
store="$XDG_DATA_HOME/Tessary/Workspaces/Default/Tessary Settings.sqlite"
size=$(sqlite3 "$store" "select length(record_data) from PTRP_CCCC where record_id = 2" 2>&1)
[ "$size" = "714" ] || fail "stored PTRP size: $size"
version=$(sqlite3 "$store" "select hex(substr(record_data, 1, 1)) from PTRP_CCCC where record_id = 2")
[ "$version" = "09" ] || fail "stored PTRP version: $version"
alerts="$XDG_DATA_HOME/Tessary/alert_log.txt"
[ "$(grep -c '^Alert: ' "$alerts")" = "2" ] || fail "alert log: $(cat "$alerts")"
grep -q "missing.rif\" cannot be opened: it does not exist" "$alerts" || fail "no alert for the missing file"
grep -q "folder\" cannot be opened: it is a folder" "$alerts" || fail "no alert for the folder"

# --- no framework folder ---
mkdir -p "$work/bare/bin"
cp "$program" "$work/bare/bin/tessary"
out=$("$work/bare/bin/tessary" 2>/dev/null)
status=$?
[ "$status" -ne 0 ] || fail "no framework: status 0"
[ "$out" = '[quorvel_bridge.cpp] Unable to load [../Frameworks/Quorvel.framework]: ""' ] || fail "no framework: '$out'"

# --- a library without the entry: silent ---
mkdir -p "$work/noentry/bin" "$work/noentry/Frameworks/Quorvel.framework"
cp "$program" "$work/noentry/bin/tessary"
cp "$noentry" "$work/noentry/Frameworks/Quorvel.framework/Quorvel"
out=$("$work/noentry/bin/tessary" 2>/dev/null)
status=$?
[ "$status" -ne 0 ] || fail "no entry: status 0"
[ -z "$out" ] || fail "no entry: '$out'"

# --- a file that is no library: the loader's error between the quotes ---
mkdir -p "$work/text/bin" "$work/text/Frameworks/Quorvel.framework"
cp "$program" "$work/text/bin/tessary"
echo "not a library" >"$work/text/Frameworks/Quorvel.framework/Quorvel"
out=$("$work/text/bin/tessary" 2>/dev/null)
status=$?
[ "$status" -ne 0 ] || fail "text file: status 0"
case "$out" in
  '[quorvel_bridge.cpp] Unable to load [../Frameworks/Quorvel.framework]: "'*'Quorvel: '*'"') ;;
  *) fail "text file: '$out'" ;;
esac

[ "$failures" -eq 0 ] && echo "end to end: all passed"
exit "$failures"
