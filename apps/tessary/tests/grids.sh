#!/usr/bin/env bash
# The document's composition aids through the real program without a display: a native file
# carrying golden-ratio, layout and perspective grids, symmetry painting and clone preferences
# is opened and saved again, and every record comes back with the same bytes (the layout grid's
# angle brought within one turn; its middle fields stay little-endian). Arguments: the program.
set -uo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/headless_env.sh"
trap 'rm -rf "$work"' EXIT
python=/usr/bin/python3
[ -x "$python" ] || python=python3

play() {  # script file; sets status and err
  timeout 120 "$program" --play "$1" --quit >"$work/out" 2>"$work/err"
  status=$?
  err=$(grep -v "does not support raise" "$work/err")
}

# --- a painted document, saved plain ---
{ echo 'new_3 "grids" width 200 height 150 resolution 72.00000 width_unit 1 height_unit 1 resolution_unit 1 paper_color red 255 green 255 blue 255 movie 0 frames 1'
  echo "stroke_start"
  echo "pnt x 20.00 y 40.00 time 0 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00"
  echo "pnt x 180.00 y 110.00 time 1 prs 1.00 tlt 0.00 brg 0.00 whl 1.00 rot 0.00"
  echo "stroke_end"
  echo "save_as \"$work/plain.rif\" type 1 flags 0"; } >"$work/make.txt"
play "$work/make.txt"
[ "$status" -eq 0 ] && [ -s "$work/plain.rif" ] || fail "making plain.rif: status $status ($err)"

# --- the aids put into its document block, as a file of this program carries them ---
cat >"$work/records.py" <<'PY'
import math, struct, sys

def resources(data):
    """The document block's resources: (type, payload) in file order, and where the list ends."""
    start, following = struct.unpack(">ii", data[52:60])
    assert following == 0, "one block expected"
    out, at = [], start
    while at + 18 <= len(data):
        total, kind, _id, header, size, name = struct.unpack(">I4shhIh", data[at:at + 18])
        if total == 0:
            break
        first = at + header
        out.append((kind.decode(), data[first:first + size]))
        at += total
    return out, at

def record(kind, payload):
    total = 18 + len(payload) + len(payload) % 2
    return struct.pack(">I4shhIh", total, kind.encode(), 0, 18, len(payload), 0) + payload + b"\0" * (len(payload) % 2)

def expected():
    golden = struct.pack(">ii dd iIiIiI dd hh", 1, -3, 62.5, 0.25, 0, 0x123456, 1, 0xABCDEF, 1, 0x010203, -0.125, 0.375, 40, 9)
    layout = (struct.pack(">ihhi", 1, 5, 4, 1) + struct.pack("<i5d", 1, 80.0, 60.0, 0.1, -0.2, 7.0)
              + struct.pack(">iIiIh", 0, 0x445566, 1, 0x778899, 55))
    perspective = (bytes([1, 0, 0, 1, 0, 0]) + struct.pack(">iIdIddId", 2, 0x00FF00, 0.5, 0x102030, 0.125, 0.625, 0xFF8000, 0.25)
                   + struct.pack(">i", 3))
    for i in range(3):
        perspective += bytes([i % 2, 0]) + struct.pack(">7i", -7 * i, 0x10000 * i, 2, 3, 4, 5, -0x50000)
    symmetry = struct.pack(">hhdhihhidd", 1, 1, 0.5, 1, 0xFF8040, 0, 1, 6, 12.5, 7.25)
    clone = struct.pack(">BBf", 0, 1, 0.25)
    return {"GGIO": golden, "LGIO": layout, "3PPG": perspective, "SPIO": symmetry, "CSPR": clone}

mode, source, target = sys.argv[1:4]
data = open(source, "rb").read()
found, end = resources(data)
want = expected()
if mode == "put":
    kinds = [k for k, _ in found]
    assert "CSPR" in kinds and not set(kinds) & {"GGIO", "LGIO", "3PPG", "SPIO"}, kinds
    at = data.index(b"CSPR") + 14
    data = data[:at] + want["CSPR"] + data[at + 6:]
    extra = b"".join(record(k, want[k]) for k in ("GGIO", "3PPG", "LGIO", "SPIO"))
    open(target, "wb").write(data[:end] + extra + data[end:])
else:
    got = dict(found)
    angle = 7.0 - 2 * math.pi
    want["LGIO"] = want["LGIO"][:48] + struct.pack("<d", angle) + want["LGIO"][56:]
    bad = [k for k in want if got.get(k) != want[k]]
    for k in bad:
        print(k, "wrote", (got.get(k) or b"").hex(), "expected", want[k].hex())
    sys.exit(1 if bad else 0)
PY
"$python" "$work/records.py" put "$work/plain.rif" "$work/aids.rif" || fail "could not put the records in"

# --- opened and saved by the program: the same records come back ---
{ echo "open \"$work/aids.rif\""; echo "save_as \"$work/again.rif\" type 1 flags 0"; } >"$work/again.txt"
play "$work/again.txt"
[ "$status" -eq 0 ] && [ -s "$work/again.rif" ] || fail "open and save again: status $status ($err)"
"$python" "$work/records.py" check "$work/again.rif" - || fail "the records changed on their way through the program"

# A second round gives the same file content for the aids (the angle is already within a turn).
{ echo "open \"$work/again.rif\""; echo "save_as \"$work/third.rif\" type 1 flags 0"; } >"$work/third.txt"
play "$work/third.txt"
"$python" "$work/records.py" check "$work/third.rif" - || fail "the records changed on the second round"

[ "$failures" -eq 0 ] && echo "grids: all passed"
exit "$failures"
