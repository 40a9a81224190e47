#!/usr/bin/env python3
"""Writes resources/Framework/Bars.txt from BarsOrder.txt and the command table.

"Group|*" lines expand to the group's commands in table order, leaving out those the bar lists
already. With --check nothing is written: the exit status says whether Bars.txt is current and
every key is sound (a command of the table or an item of the framework's own, none twice in a bar).
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TABLE = ROOT / "src/app/include/app/command_table.def"
ORDER = ROOT / "resources/Framework/BarsOrder.txt"
BARS = ROOT / "resources/Framework/Bars.txt"
MARKS = ("hidden", "indented", "readonly")


def table_keys():
    return [m.group(1) for m in re.finditer(r'^X\("((?:[^"\\]|\\.)*)"', TABLE.read_text(), re.M)]


def own_item(line):
    return " > " in line or " = list " in line or line.endswith("|(-")


def expand(order_text, keys):
    errors = []
    out = []
    bar = None
    listed = []

    def finish():
        if bar is None:
            return
        out.append("bar " + bar)
        out.extend(listed)
        out.append("")

    known = set(keys)
    for number, raw in enumerate(order_text.splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("bar "):
            finish()
            bar, listed = line[4:], []
            continue
        if bar is None:
            errors.append(f"{number}: item outside a bar")
            continue
        word, _, rest = line.partition(" ")
        items = [l for l in listed if l.split(" ")[0] not in MARKS]
        item_keys = [l.split(" > ")[0].split(" = list ")[0] for l in items]
        if word in MARKS:
            if rest.endswith("|*"):
                group = rest[:-1]
                listed.extend(f"{word} {k}" for k in item_keys if k.startswith(group))
            elif rest in item_keys:
                listed.append(line)
            else:
                errors.append(f"{number}: {word} {rest} is no item of bar {bar}")
            continue
        if line.endswith("|*"):
            group = line[:-1]
            for key in keys:
                if key.startswith(group) and key not in item_keys:
                    listed.append(key)
                    item_keys.append(key)
            continue
        key = line.split(" > ")[0].split(" = list ")[0]
        if not own_item(line) and key not in known:
            errors.append(f"{number}: {key} is no command of the table")
        if not key.endswith("|(-") and key in item_keys:
            errors.append(f"{number}: {key} twice in bar {bar}")
        listed.append(line)
    finish()
    header = ["# Written by scripts/make_bars.py from BarsOrder.txt; edit that file, not this one.", ""]
    return "\n".join(header + out), errors


def main():
    text, errors = expand(ORDER.read_text(), table_keys())
    for e in errors:
        print("BarsOrder.txt:" + e, file=sys.stderr)
    if errors:
        return 1
    if "--check" in sys.argv:
        if not BARS.exists() or BARS.read_text() != text:
            print("Bars.txt is out of date: run scripts/make_bars.py", file=sys.stderr)
            return 1
        return 0
    BARS.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
