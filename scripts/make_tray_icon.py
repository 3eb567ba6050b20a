#!/usr/bin/env python3
"""Writes app/assets/desktop/tray_icon.png: the status item's icon, a white "M" drawn as one
rounded stroke on a transparent 44 x 44 square (22 pt at 2x). Plain Python, no imaging library."""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 44
HALF_WIDTH = 2.6
POINTS = [(9, 33), (9, 12), (22, 27), (35, 12), (35, 33)]


def distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def alpha(x, y):
    # 4 x 4 supersampling of the distance to the stroke.
    hits = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            d = min(distance(px, py, POINTS[i], POINTS[i + 1]) for i in range(len(POINTS) - 1))
            hits += d <= HALF_WIDTH
    return round(255 * hits / 16)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    rows = b""
    for y in range(SIZE):
        rows += b"\x00" + b"".join(bytes((255, 255, 255, alpha(x, y))) for x in range(SIZE))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "app/assets/desktop/tray_icon.png"
    out.write_bytes(png)


if __name__ == "__main__":
    main()
