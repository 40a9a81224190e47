#!/usr/bin/env python3
"""Prints where a build folder's time went, from its .ninja_log.

    scripts/ninja_top.py build/default            top 20 steps and top targets
    scripts/ninja_top.py build/asan -n 10         top 10 of each
    scripts/ninja_top.py build/x --cpu steps.log  CPU seconds instead (scripts/step_cpu_time.sh)

A step's time is its wall time as ninja saw it; on a loaded machine that is more than its CPU time,
but the order of the steps still shows where to look. Only the last run of each output counts (an
incremental build appends to the log). For a clean picture, look at a folder built once from
scratch. With --cpu, each step counts the CPU time (user and system) that scripts/step_cpu_time.sh
logged for it, which stays comparable while other work shares the machine.
"""
import argparse
import os
import re
import sys
from collections import defaultdict


def read_log(path):
    """Returns {output: seconds}, from the last run of each output."""
    with open(path, encoding="utf-8", errors="replace") as f:
        header = f.readline()
        if not header.startswith("# ninja log"):
            sys.exit(f"{path}: not a ninja log")
        steps = {}
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 5:
                continue
            steps[fields[3]] = (int(fields[1]) - int(fields[0])) / 1000.0
    return steps


def read_cpu_log(path):
    """Returns {output: CPU seconds} from scripts/step_cpu_time.sh's log (the last line of each)."""
    steps = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            fields = line.split(maxsplit=3)
            if len(fields) < 4:
                continue
            try:
                steps[fields[3].strip()] = float(fields[0]) + float(fields[1])
            except ValueError:
                continue  # a failed step's extra line from time(1)
    return steps


TARGET_DIR = re.compile(r"CMakeFiles/([^/]+)\.dir/")


def target_of(output):
    m = TARGET_DIR.search(output)
    if m:
        return m.group(1)
    return os.path.basename(output)


def kind_of(output):
    if output.endswith((".o", ".obj")):
        return "compile"
    if output.endswith((".gch", ".pch")):
        return "pch"
    if output.endswith((".a", ".so")) or "/bin/" in output or "." not in os.path.basename(output):
        return "link"
    return "other"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("-n", type=int, default=20, help="how many lines per table (20)")
    parser.add_argument("--cpu", metavar="LOG", help="CPU times from scripts/step_cpu_time.sh's log")
    args = parser.parse_args()
    log = os.path.join(args.build_dir, ".ninja_log")
    if not os.path.exists(log):
        sys.exit(f"{log}: no such file (build the folder with Ninja first)")
    steps = read_log(log)
    if args.cpu:
        cpu = read_cpu_log(args.cpu)
        # Steps without a launcher (archives, the globbing check) keep their wall time.
        steps = {output: cpu.get(output, seconds) for output, seconds in steps.items()}
    if not steps:
        sys.exit(f"{log}: no steps")

    total = sum(steps.values())
    print(f"{len(steps)} steps, {total / 60:.1f} min of step time in all")
    by_kind = defaultdict(float)
    for output, seconds in steps.items():
        by_kind[kind_of(output)] += seconds
    print("  " + ", ".join(f"{k} {v / 60:.1f} min" for k, v in sorted(by_kind.items(), key=lambda kv: -kv[1])))

    print(f"\ntop {args.n} steps:")
    for output, seconds in sorted(steps.items(), key=lambda kv: -kv[1])[: args.n]:
        print(f"{seconds:8.1f} s  {output}")

    by_target = defaultdict(float)
    count = defaultdict(int)
    for output, seconds in steps.items():
        by_target[target_of(output)] += seconds
        count[target_of(output)] += 1
    print(f"\ntop {args.n} targets (sum of their steps):")
    for target, seconds in sorted(by_target.items(), key=lambda kv: -kv[1])[: args.n]:
        print(f"{seconds:8.1f} s  {target} ({count[target]} steps)")


if __name__ == "__main__":
    main()
