#!/usr/bin/env python3
"""A material built in code: bricks and noise for a height map, a normal map from it and a
colour ramp of it for the albedo, stored as a .kiln file that kiln render, the editor and
kiln.load all read.

    PYTHONPATH=build/python python3 examples/python/build_graph.py -o out/bricks.kiln
"""

import argparse
from pathlib import Path

import kiln


def ramp(*keys):
    """A gradient in its stored form from (position, (r, g, b)) keys."""
    return {
        "colorKeys": [{"color": {"r": r, "g": g, "b": b, "a": 1.0}, "time": t} for t, (r, g, b) in keys],
        "alphaKeys": [{"alpha": 1.0, "time": 0.0}, {"alpha": 1.0, "time": 1.0}],
        "mode": 0,
    }


def build():
    g = kiln.Graph()
    g.resolution = 512
    bricks = g.add("Brick", tiling=6, gapSize=0.05, position=(0, 0))
    noise = g.add("PerlinNoise", scale=16, seed=7, position=(0, 200))
    height = g.add("Blend", colorBlendMode="Multiply", opacity=0.85, position=(250, 100))
    g.connect(bricks, "Output", height, "Background")
    g.connect(noise, "Noise Map", height, "Foreground")
    normal = g.add("Normal", strength=0.05, position=(500, 200))
    g.connect(height, "Output", normal, "Input")
    clay = ramp((0.0, (0.18, 0.07, 0.05)), (0.5, (0.55, 0.22, 0.14)), (1.0, (0.8, 0.5, 0.36)))
    albedo = g.add("Gradient Map", gradient=clay, position=(500, 0))
    g.connect(height, "Output", albedo, "Input")
    for node, output_id, usage in [(albedo, "bricks-albedo", "Albedo"), (height, "bricks-height", "Height"),
                                   (normal, "bricks-normal", "Normal")]:
        out = g.add("Output", outputId=output_id, usage=usage, position=(750, node.position[1]))
        g.connect(node, "Output", out, "Input")
    return g


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-o", "--output", default=Path("bricks.kiln"), type=Path)
    args = parser.parse_args()
    g = build()
    args.output.parent.mkdir(parents=True, exist_ok=True)
    g.store(args.output)
    files = g.save(args.output.parent, name="{output}")
    print(f"{args.output} written, with {', '.join(files)}")


if __name__ == "__main__":
    main()
