#!/usr/bin/env python3
"""Writes the sea's ripple slope map, resources/scenes/Resources/Textures/SeaRipples.png.

The map tiles seamlessly: every wave has a whole number of crests across the tile. Red and green
hold the slope of the ripple height along x and y, 0.5 meaning flat; blue is unused. The sea shader
scrolls two copies of it past each other, so no single wave pattern repeats visibly.

Run again only to change the ripples: python3 apps/fenmark/make-sea-ripples.py
"""

import math
import random
import struct
import sys
import zlib
from pathlib import Path

SIZE = 256
WAVES = 28
SEED = 1873


def waves():
    rng = random.Random(SEED)
    result = []
    while len(result) < WAVES:
        kx, ky = rng.randint(-14, 14), rng.randint(-14, 14)
        k = math.hypot(kx, ky)
        if k < 3:
            continue
        # Shorter ripples are lower, as on water: amplitude falls with wave number.
        result.append((kx, ky, k ** -1.6, rng.uniform(0, 2 * math.pi)))
    return result


def slopes():
    ws = waves()
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            u, v = x / SIZE, y / SIZE
            sx = sy = 0.0
            for kx, ky, a, phase in ws:
                c = a * 2 * math.pi * math.cos(2 * math.pi * (kx * u + ky * v) + phase)
                sx += kx * c
                sy += ky * c
            row.append((sx, sy))
        rows.append(row)
    return rows


def png(width, height, rgb_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rgb_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    field = slopes()
    peak = max(max(abs(sx), abs(sy)) for row in field for sx, sy in row)
    encode = lambda s: max(0, min(255, round((0.5 + 0.5 * s / peak) * 255)))
    # PNG rows run top to bottom; the map's y = 0 is its bottom row, as textures are addressed.
    rows = [[c for sx, sy in field[y] for c in (encode(sx), encode(sy), 128)] for y in reversed(range(SIZE))]
    out = Path(__file__).resolve().parents[2] / "resources/scenes/Resources/Textures/SeaRipples.png"
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(png(SIZE, SIZE, rows))
    print(out, file=sys.stderr)


if __name__ == "__main__":
    main()
