#!/usr/bin/env python3
"""Writes examples/cobbles.kiln and the three tileable pictures it loads, for the 3D preview.

examples/Resources/Textures/Cobbles-Albedo.png, -Height.png and -Normal.png are a field of rounded
stones: each pixel belongs to the nearest of a few jittered cell centres (wrapping around the
edges, so the pictures tile), the stone's height is a dome over its cell, the mortar between stones
is low. The normal map is the height's slope in the OpenGL convention (red to the right, green up
the picture), as the preview reads it. The graph loads each picture and hands it to an Output of
usage Albedo, Height or Normal. Run from anywhere; the output replaces the old files.
"""

import json
import math
import os
import random
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
SIZE = 256
CELLS = 6


def write_png(path, rows, channels):
    """rows: top row first, each a bytes object of SIZE * channels samples."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    color_type = {1: 0, 3: 2, 4: 6}[channels]
    raw = b"".join(b"\0" + row for row in rows)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, color_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def stones():
    rng = random.Random(7)
    centres = [((i + 0.5 + rng.uniform(-0.3, 0.3)) / CELLS, (j + 0.5 + rng.uniform(-0.3, 0.3)) / CELLS)
               for j in range(CELLS) for i in range(CELLS)]
    tints = [(rng.uniform(0.85, 1.1), rng.uniform(0.9, 1.05), rng.uniform(0.85, 1.0)) for _ in centres]
    height = [[0.0] * SIZE for _ in range(SIZE)]
    cell = [[0] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            u, v = (x + 0.5) / SIZE, (y + 0.5) / SIZE
            best = []
            for k, (cx, cy) in enumerate(centres):
                dx = (u - cx + 0.5) % 1.0 - 0.5
                dy = (v - cy + 0.5) % 1.0 - 0.5
                best.append((dx * dx + dy * dy, k))
            best.sort()
            d1, k1 = best[0]
            d2 = best[1][0]
            # Distance to the border between the two nearest stones, in cells.
            edge = (math.sqrt(d2) - math.sqrt(d1)) * CELLS
            dome = math.sqrt(max(0.0, 1.0 - (math.sqrt(d1) * CELLS * 1.1) ** 2))
            height[y][x] = min(1.0, edge * 3.0) * (0.35 + 0.65 * dome)
            cell[y][x] = k1
    return height, cell, tints


def main():
    height, cell, tints = stones()
    albedo_rows, height_rows, normal_rows = [], [], []
    for y in range(SIZE):
        a, h, n = bytearray(), bytearray(), bytearray()
        for x in range(SIZE):
            value = height[y][x]
            r, g, b = tints[cell[y][x]]
            shade = 0.45 + 0.4 * value
            mortar = value < 0.15
            colour = (0.42, 0.40, 0.37) if mortar else (0.62 * r * shade / 0.85, 0.55 * g * shade / 0.85,
                                                         0.47 * b * shade / 0.85)
            a += bytes(max(0, min(255, round(c * 255))) for c in colour)
            h.append(round(value * 255))
            # Slopes with wrapping neighbours; rows run top-down here, up the picture is -y.
            dx = (height[y][(x + 1) % SIZE] - height[y][(x - 1) % SIZE]) * 0.5 * SIZE / 24.0
            dy = (height[(y - 1) % SIZE][x] - height[(y + 1) % SIZE][x]) * 0.5 * SIZE / 24.0
            length = math.sqrt(dx * dx + dy * dy + 1.0)
            nx, ny, nz = -dx / length, -dy / length, 1.0 / length
            n += bytes(round((c * 0.5 + 0.5) * 255) for c in (nx, ny, nz))
        albedo_rows.append(bytes(a))
        height_rows.append(bytes(h))
        normal_rows.append(bytes(n))
    textures = os.path.join(ROOT, "Resources", "Textures")
    os.makedirs(textures, exist_ok=True)
    write_png(os.path.join(textures, "Cobbles-Albedo.png"), albedo_rows, 3)
    write_png(os.path.join(textures, "Cobbles-Height.png"), height_rows, 1)
    write_png(os.path.join(textures, "Cobbles-Normal.png"), normal_rows, 3)

    nodes, edges = [], []
    for i, (usage_name, usage) in enumerate([("Albedo", 1), ("Height", 2), ("Normal", 3)]):
        load = f"c0bb1e5{i}-0000-4000-8000-00000000000{i}"
        output = f"c0bb1e5{i}-0000-4000-8000-00000000001{i}"
        edge = f"c0bb1e5{i}-0000-4000-8000-00000000002{i}"
        y = 40.0 + 160.0 * i
        nodes.append({"typeInfo": {"fullName": "Quorvel.Kiln.KLoadTextureNode"}, "jsonData": json.dumps({
            "guidString": load, "drawState": {"position": {"x": 40.0, "y": y, "width": 0.0, "height": 0.0}},
            "filePath": {"value": f"Resources/Textures/Cobbles-{usage_name}"}}, separators=(",", ":"))})
        nodes.append({"typeInfo": {"fullName": "Quorvel.Kiln.KOutputNode"}, "jsonData": json.dumps({
            "guidString": output, "drawState": {"position": {"x": 320.0, "y": y, "width": 0.0, "height": 0.0}},
            "outputId": {"value": f"cobbles-{usage_name.lower()}"}, "usage": {"value": usage}},
            separators=(",", ":"))})
        edges.append({"typeInfo": {"fullName": "Quorvel.Kiln.KEdge"}, "jsonData": json.dumps({
            "guidSerialized": edge, "outputSlot": {"nodeGuidSerialized": load, "slotId": 0},
            "inputSlot": {"nodeGuidSerialized": output, "slotId": 0}}, separators=(",", ":"))})
    graph = {
        "graphDataSerialized": {
            "typeInfo": {"fullName": "Quorvel.Kiln.KGraphData"},
            "jsonData": json.dumps({"nodesSerialized": nodes, "edgesSerialized": edges}, separators=(",", ":")),
        },
        "baseResolution": {"x": SIZE, "y": SIZE},
        "useHighPrecision": False,
    }
    with open(os.path.join(ROOT, "cobbles.kiln"), "w") as f:
        json.dump(graph, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
