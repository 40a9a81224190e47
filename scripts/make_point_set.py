#!/usr/bin/env python3
"""Writes resources/BrushEngine.rsrc: the bristle point set of the static bristle dab.

The set is a Poisson-disc pattern in the unit cell, wrapping at the cell edges, made by dart
throwing from a fixed seed, so running this again gives the same file. Resource 'PST2' id 1
holds a big-endian 16-bit count, then per point x, y and the squared distance to the nearest
other point (wrapping), each a fraction of the cell scaled by 2^32.
"""
import math
import random
import struct
import sys

POINTS = 256
SEED = 20261217


def wrapped_d2(a, b):
    dx = abs(a[0] - b[0]); dx = min(dx, 1.0 - dx)
    dy = abs(a[1] - b[1]); dy = min(dy, 1.0 - dy)
    return dx * dx + dy * dy


def poisson_points(count, seed):
    rng = random.Random(seed)
    # The densest radius dart throwing reaches is about 0.75 of the hexagonal packing distance.
    r = 0.75 * math.sqrt(2.0 / (math.sqrt(3.0) * count))
    pts = []
    tries = 0
    while len(pts) < count:
        p = (rng.random(), rng.random())
        if all(wrapped_d2(p, q) >= r * r for q in pts):
            pts.append(p)
            tries = 0
        else:
            tries += 1
            if tries > 20000:
                r *= 0.98
                tries = 0
    return pts


def point_set_bytes(pts):
    out = bytearray(struct.pack(">H", len(pts)))
    scale = 4294967295.0
    for i, p in enumerate(pts):
        d2 = min(wrapped_d2(p, q) for j, q in enumerate(pts) if j != i)
        out += struct.pack(">III", int(p[0] * scale), int(p[1] * scale), min(int(d2 * scale), 0xFFFFFFFF))
    return bytes(out)


def resource_file(rtype, rid, data):
    data_section = struct.pack(">I", len(data)) + data
    data_offset = 256
    map_offset = data_offset + len(data_section)
    type_list = struct.pack(">H", 0) + rtype + struct.pack(">HH", 0, 2 + 8)
    ref_list = struct.pack(">hHB", rid, 0xFFFF, 0) + (0).to_bytes(3, "big") + struct.pack(">I", 0)
    map_body = type_list + ref_list
    type_list_offset = 28
    name_list_offset = type_list_offset + len(map_body)
    map_len = 28 + len(map_body)
    header = struct.pack(">IIII", data_offset, map_offset, len(data_section), map_len)
    res_map = header + struct.pack(">IHHHH", 0, 0, 0, type_list_offset, name_list_offset) + map_body
    return header + bytes(256 - 16) + data_section + res_map


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "resources/BrushEngine.rsrc"
    data = point_set_bytes(poisson_points(POINTS, SEED))
    with open(path + ".tmp", "wb") as f:
        f.write(resource_file(b"PST2", 1, data))
    import os
    os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
