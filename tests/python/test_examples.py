"""The Python examples run as written."""

import subprocess
import sys

import numpy

import kiln
from conftest import ROOT, read_png


def run(script, *args, cwd):
    return subprocess.run([sys.executable, str(ROOT / "examples" / "python" / script), *map(str, args)], cwd=cwd,
                          check=True, capture_output=True, text=True).stdout


def test_variations_writes_a_contact_sheet(tmp_path):
    out = run("variations.py", "--count", 6, "--columns", 3, "--resolution", 32, "-o", "sheet.png", cwd=tmp_path)
    assert "stack (6, 32, 32, 4) uint8" in out
    sheet = read_png(tmp_path / "sheet.png")
    assert sheet.shape == (2 * 40 + 8, 3 * 40 + 8, 4)
    first = kiln.load(ROOT / "examples" / "showcase.kiln").render(seed=1, resolution=32)["showcase-albedo"]
    assert numpy.array_equal(sheet[8:40, 8:40], first)


def test_build_graph_stores_a_graph_kiln_reads(tmp_path, kiln_tool):
    run("build_graph.py", "-o", "out/bricks.kiln", cwd=tmp_path)
    assert "8 nodes, 7 edges" in kiln_tool("validate", "--strict", tmp_path / "out" / "bricks.kiln").stdout
    g = kiln.load(tmp_path / "out" / "bricks.kiln", strict=True)
    assert g.outputs == ["bricks-albedo", "bricks-height", "bricks-normal"]
    # Float textures read as bytes are rounded as the 8-bit PNG the example saved.
    albedo = g.render(dtype=numpy.uint8)["bricks-albedo"]
    assert numpy.array_equal(albedo, read_png(tmp_path / "out" / "bricks-albedo.png"))
