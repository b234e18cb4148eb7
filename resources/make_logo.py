#!/usr/bin/env python3
"""Draws the header logo, ZUVO_LOGO_RED.png: a red disc with a bone-white ring and a heavy,
forward-leaning Z. 1024 x 1024 RGBA, standard library only.

    python3 resources/make_logo.py [output.png]
"""

import math
import os
import struct
import sys
import zlib

SIZE = 1024
CENTRE = SIZE / 2.0
BLOOD = (0xB0, 0x10, 0x20)
BONE = (0xE6, 0xE2, 0xD8)

DISC_RADIUS = 500.0
RING_INNER, RING_OUTER = 438.0, 458.0

# The Z as three convex quads (clockwise, y down): top bar, diagonal, bottom bar, all
# sheared forward so the letter leans like the needle under a hard hit.
SHEAR = 0.18


def lean(points):
    return [(x - (y - CENTRE) * SHEAR, y) for x, y in points]


Z_PARTS = [
    lean([(300, 270), (724, 270), (724, 382), (300, 382)]),
    lean([(600, 382), (724, 382), (424, 642), (300, 642)]),
    lean([(300, 642), (724, 642), (724, 754), (300, 754)]),
]


def edges(poly):
    """Inward unit normals and offsets of a clockwise convex polygon (screen coordinates)."""
    result = []
    for i, (x0, y0) in enumerate(poly):
        x1, y1 = poly[(i + 1) % len(poly)]
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        nx, ny = -dy / length, dx / length
        result.append((nx, ny, nx * x0 + ny * y0))
    return result


Z_EDGES = [edges(p) for p in Z_PARTS]
Z_BOXES = [(min(x for x, _ in p) - 1, max(x for x, _ in p) + 1,
            min(y for _, y in p) - 1, max(y for _, y in p) + 1) for p in Z_PARTS]


def coverage(distance_inside):
    """Pixel coverage from a signed distance to the edge (positive inside): a one-pixel ramp."""
    return min(1.0, max(0.0, distance_inside + 0.5))


def z_coverage(px, py):
    best = 0.0
    for (x0, x1, y0, y1), part in zip(Z_BOXES, Z_EDGES):
        if x0 <= px <= x1 and y0 <= py <= y1:
            inside = min(nx * px + ny * py - c for nx, ny, c in part)
            best = max(best, coverage(inside))
    return best


def pixel(px, py):
    r = math.hypot(px - CENTRE, py - CENTRE)
    alpha = coverage(DISC_RADIUS - r)
    if alpha <= 0.0:
        return (0, 0, 0, 0)

    white = max(min(coverage(r - RING_INNER), coverage(RING_OUTER - r)), z_coverage(px, py))
    colour = [round(b + (w - b) * white) for b, w in zip(BLOOD, BONE)]
    return (colour[0], colour[1], colour[2], round(alpha * 255))


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)  # filter type 0 on every row
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA, not interlaced
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(png_chunk(b"IHDR", header))
        f.write(png_chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(png_chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "ZUVO_LOGO_RED.png")
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            row.extend(pixel(x + 0.5, y + 0.5))
        rows.append(row)
    write_png(out, rows)


if __name__ == "__main__":
    main()
