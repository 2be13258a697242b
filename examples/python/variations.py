#!/usr/bin/env python3
"""100 variations of examples/showcase.kiln, one per seed, into one numpy stack, and a contact
sheet of them written with Pillow.

    PYTHONPATH=build/python python3 examples/python/variations.py -o out/variations.png
"""

import argparse
import time
from pathlib import Path

import numpy
from PIL import Image

import kiln

HERE = Path(__file__).resolve().parent


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("graph", nargs="?", default=HERE.parent / "showcase.kiln", type=Path)
    parser.add_argument("-o", "--output", default=Path("variations.png"), type=Path, help="the contact sheet")
    parser.add_argument("--count", default=100, type=int, help="how many seeds, from 1")
    parser.add_argument("--resolution", default=256, type=int, help="of each variation")
    parser.add_argument("--columns", default=10, type=int)
    parser.add_argument("--id", default=None, help="the output to show (the graph's first by default)")
    args = parser.parse_args()

    graph = kiln.load(args.graph, strict=True)
    output = args.id or graph.outputs[0]
    started = time.perf_counter()
    stack = numpy.stack([
        graph.render(outputs=[output], seed=seed, resolution=args.resolution)[output]
        for seed in range(1, args.count + 1)
    ])
    elapsed = time.perf_counter() - started
    print(f"{args.count} seeds of {args.graph.name} at {args.resolution}x{args.resolution} in {elapsed:.2f} s: "
          f"stack {stack.shape} {stack.dtype}")

    # The pictures tile, so a white gap keeps each apart.
    rows, gap = -(-args.count // args.columns), 8
    step = args.resolution + gap
    sheet = numpy.full((rows * step + gap, args.columns * step + gap, stack.shape[-1]), 255, stack.dtype)
    for i, picture in enumerate(stack):
        row, column = divmod(i, args.columns)
        top, left = gap + row * step, gap + column * step
        sheet[top:top + args.resolution, left:left + args.resolution] = picture
    args.output.parent.mkdir(parents=True, exist_ok=True)
    Image.fromarray(sheet).save(args.output)
    print(f"{args.output} written")


if __name__ == "__main__":
    main()
