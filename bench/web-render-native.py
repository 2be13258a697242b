#!/usr/bin/python3
"""The native side of bench/web-render, in-process through the Python module (llvmpipe): the
showcase executed and its three outputs read back, warm, and a parameter change refreshing a
256 x 256 thumbnail of examples/rusty-metal.kiln, the same steps the tab times. Prints JSON.
    bench/web-render-native.py [RUNS]
"""

import json
import os
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BUILD = Path(os.environ.get("KILN_BUILD_DIR", ROOT / "build"))
sys.path.insert(0, str(BUILD / "python"))
import kiln  # noqa: E402

runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5


def timed(body):
    start = time.perf_counter()
    body()
    return (time.perf_counter() - start) * 1000


showcase = kiln.load(ROOT / "examples" / "showcase.kiln")
first = timed(lambda: showcase.render())
warm = statistics.median(timed(lambda: showcase.render()) for _ in range(runs))

thumbnail = kiln.load(ROOT / "examples" / "rusty-metal.kiln")
thumbnail.resolution = 256
shown = thumbnail.render()
output = next(iter(shown))
seeded = next(n for n in thumbnail.nodes if "seed" in n.params)
thumbnail.render([output])


def refresh(i):
    seeded.params["seed"] = 1 + i
    thumbnail.render([output])


refreshes = [timed(lambda i=i: refresh(i)) for i in range(2 * runs)]
print(json.dumps({"showcase": {"firstExecuteAndReadMs": first, "warmExecuteAndReadMs": warm},
                  "thumbnail": {"setExecuteReadMs": statistics.median(refreshes)}}, indent=2))
