"""Shared fixtures: the kiln tool beside the module, the example graphs, and reading the images
the tool writes."""

import os
import struct
import subprocess
from pathlib import Path

import numpy
import pytest

ROOT = Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"


@pytest.fixture(scope="session")
def kiln_tool():
    tool = os.environ.get("KILN")
    if not tool:
        pytest.skip("KILN names no kiln tool (CTest sets it)")

    def run(*args):
        return subprocess.run([tool, *map(str, args)], check=True, capture_output=True, text=True)

    return run


def read_png(path):
    from PIL import Image

    with Image.open(path) as image:
        return numpy.asarray(image.convert("RGBA") if image.mode != "RGBA" else image)


def read_exr_float(path):
    """The RGBA float pixels of an uncompressed scanline EXR of 32-bit samples, top row first."""
    data = Path(path).read_bytes()
    assert data[:4] == b"\x76\x2f\x31\x01", "not an OpenEXR file"
    at, attributes = 8, {}
    while data[at] != 0:
        name_end = data.index(b"\0", at)
        type_end = data.index(b"\0", name_end + 1)
        (size,) = struct.unpack_from("<i", data, type_end + 1)
        attributes[data[at:name_end].decode()] = data[type_end + 5 : type_end + 5 + size]
        at = type_end + 5 + size
    at += 1
    assert attributes["compression"] == b"\0", "compressed EXR"
    xmin, ymin, xmax, ymax = struct.unpack("<4i", attributes["dataWindow"])
    width, height = xmax - xmin + 1, ymax - ymin + 1
    channels = []
    raw = attributes["channels"]
    i = 0
    while raw[i] != 0:
        end = raw.index(b"\0", i)
        (pixel_type,) = struct.unpack_from("<i", raw, end + 1)
        assert pixel_type == 2, "not 32-bit float samples"
        channels.append(raw[i:end].decode())
        i = end + 1 + 16
    offsets = struct.unpack_from(f"<{height}Q", data, at)
    pixels = numpy.zeros((height, width, 4), numpy.float32)
    order = {"R": 0, "G": 1, "B": 2, "A": 3}
    for offset in offsets:
        y, _ = struct.unpack_from("<ii", data, offset)
        line = numpy.frombuffer(data, numpy.float32, width * len(channels), offset + 8).reshape(len(channels), width)
        for c, name in enumerate(channels):
            pixels[y - ymin, :, order[name]] = line[c]
    return pixels
