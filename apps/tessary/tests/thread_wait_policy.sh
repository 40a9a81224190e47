#!/usr/bin/env bash
# The worker threads' wait policy of the real program: started without one, the program runs with
# its own bounded spin count in its environment (the parallel runtime reads it only when it
# loads, so the program restarts itself once, early, keeping its process, arguments and the rest
# of its environment); a policy or spin count the person chose is kept as it is; and a script run
# through the restart still plays to the end. Arguments: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT
export QT_QPA_PLATFORM=offscreen

environment_of() {  # extra environment settings...: starts the program, prints its environment
  pid=
  env "$@" MARKER_OF_THIS_TEST=kept "$program" >"$work/out" 2>&1 &
  pid=$!
  local env=""
  for _ in $(seq 1 100); do  # the environment of the image that runs after the restart
    env=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null)
    echo "$env" | grep -q '^GOMP_SPINCOUNT=\|^OMP_WAIT_POLICY=' && break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
  echo "$env"
}

env=$(environment_of -u GOMP_SPINCOUNT -u OMP_WAIT_POLICY)
echo "$env" | grep -qx 'GOMP_SPINCOUNT=1000' || fail "no bounded spin count of the program's own: $(echo "$env" | grep OMP)"
echo "$env" | grep -qx 'MARKER_OF_THIS_TEST=kept' || fail "the restart lost the rest of the environment"

env=$(environment_of GOMP_SPINCOUNT=77)
echo "$env" | grep -qx 'GOMP_SPINCOUNT=77' || fail "a chosen spin count was replaced: $(echo "$env" | grep OMP)"

env=$(environment_of -u GOMP_SPINCOUNT OMP_WAIT_POLICY=passive)
echo "$env" | grep -qx 'OMP_WAIT_POLICY=passive' || fail "a chosen wait policy was lost"
echo "$env" | grep -q '^GOMP_SPINCOUNT=' && fail "a spin count was added beside a chosen wait policy"

# A script handed on the command line plays through the restart: it paints and saves.
cat >"$work/script.txt" <<SCRIPT
new_3 "waits" width 120 height 80 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 255 green 255 blue 255 movie 0 frames 1
stroke_start
pnt x 20.00 y 40.00 time 0 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00
pnt x 60.00 y 40.00 time 1 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00
pnt x 100.00 y 40.00 time 2 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00
stroke_end
save_as "$work/waits.png" type 3 flags 0
SCRIPT
env -u GOMP_SPINCOUNT -u OMP_WAIT_POLICY timeout 120 "$program" --play "$work/script.txt" --quit >"$work/play.out" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the script ended with status $status: $(tail -3 "$work/play.out")"
[ -s "$work/waits.png" ] || fail "the script's picture was not saved"

[ "$failures" -eq 0 ] && echo "thread wait policy: all passed"
exit $((failures > 0))
