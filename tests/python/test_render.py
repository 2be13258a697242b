"""Rendering from Python gives what kiln render writes, in arrays the caller owns."""

import gc
import threading
import time

import numpy
import pytest

import kiln
from conftest import EXAMPLES, read_exr_float, read_png

# Graphs with sources, filters, blends, a scatter, loaded pictures and several outputs.
PARITY_GRAPHS = ["pebbles.kiln", "tone.kiln", "blend-channels.kiln", "two-outputs.kiln"]


@pytest.mark.parametrize("graph", PARITY_GRAPHS)
def test_8bit_render_and_save_equal_kiln_render(graph, kiln_tool, tmp_path):
    kiln_tool("render", EXAMPLES / graph, "-o", tmp_path / "cli", "--seed", 7)
    g = kiln.load(EXAMPLES / graph)
    arrays = g.render(seed=7)
    files = g.save(tmp_path / "py", seed=7)
    assert sorted(arrays) == sorted(g.outputs)
    for output, array in arrays.items():
        expected = read_png(tmp_path / "cli" / f"{output}.png")
        # A Gray output is one channel: its red, as the file holds it in red, green and blue.
        assert numpy.array_equal(array, expected if array.ndim == 3 else expected[:, :, 0]), output
    for file in files:
        cli_file = tmp_path / "cli" / file.rsplit("/", 1)[1]
        assert open(file, "rb").read() == cli_file.read_bytes(), file


def test_float_render_and_save_equal_kiln_render_bit_for_bit(kiln_tool, tmp_path):
    graph = EXAMPLES / "pebbles.kiln"
    source = kiln.load(graph)
    source.high_precision = True
    source.store(tmp_path / "float.kiln")
    kiln_tool("render", tmp_path / "float.kiln", "-o", tmp_path / "cli", "--format", "exr", "--bit-depth", "32f",
              "--exr-compression", "none")
    g = kiln.load(tmp_path / "float.kiln")
    arrays = g.render()
    g.save(tmp_path / "py", format="exr", bit_depth="32f", exr_compression="none")
    for output, array in arrays.items():
        assert array.dtype == numpy.float32
        expected = read_exr_float(tmp_path / "cli" / f"{output}.exr")
        assert array.tobytes() == expected.tobytes(), output
        assert (tmp_path / "py" / f"{output}.exr").read_bytes() == (tmp_path / "cli" / f"{output}.exr").read_bytes()


def test_gray_outputs_are_two_dimensional_and_dtype_chooses_the_samples():
    g = kiln.load(EXAMPLES / "tone.kiln")
    arrays = g.render()
    assert arrays["tone-graded"].shape == (256, 256, 4) and arrays["tone-mask"].shape == (256, 256)
    floats = g.render(outputs=["tone-graded"], dtype=numpy.float32)
    assert list(floats) == ["tone-graded"] and floats["tone-graded"].dtype == numpy.float32
    # Floats read from an 8-bit texture are its bytes over 255, exactly.
    assert numpy.array_equal(numpy.round(floats["tone-graded"] * 255).astype(numpy.uint8), arrays["tone-graded"])
    assert g.render(outputs="tone-mask", dtype=numpy.uint16)["tone-mask"].dtype == numpy.uint16


def test_overrides_last_one_render_and_seeds_do_not_accumulate():
    g = kiln.load(EXAMPLES / "pebbles.kiln")
    stored = g.dumps()
    small = g.render(resolution=(64, 32), high_precision=True, seed=5)
    assert small["pebbles"].shape == (32, 64, 4) and small["pebbles"].dtype == numpy.float32
    assert g.resolution == (512, 512) and not g.high_precision
    assert g.dumps() == stored
    once, again = g.render(seed=5, resolution=64), g.render(seed=5, resolution=64)
    assert numpy.array_equal(once["pebbles"], again["pebbles"])
    assert not numpy.array_equal(once["pebbles"], g.render(seed=6, resolution=64)["pebbles"])


def test_arrays_stay_valid_after_the_graph_is_gone():
    g = kiln.load(EXAMPLES / "invert.kiln")
    arrays = g.render()
    copy = arrays["orange-inverted"].copy()
    del g
    gc.collect()
    kiln.load(EXAMPLES / "pebbles.kiln").render(resolution=64)
    assert arrays["orange-inverted"].flags.owndata or arrays["orange-inverted"].base is not None
    assert numpy.array_equal(arrays["orange-inverted"], copy)


def test_load_texture_takes_an_array_with_rows_from_the_top():
    g = kiln.load(EXAMPLES / "embed" / "inverted-sample.kiln")
    picture = numpy.zeros((64, 64, 4), numpy.uint8)
    picture[:16, :, 0] = 255  # a red band along the top
    picture[..., 3] = 255
    out = g.render(inputs={"Load Texture": picture})["inverted"]
    assert numpy.array_equal(out[..., :3], 255 - picture[..., :3])
    # Fed by the last part of its stored path, in float, with three channels; the feed lasts one render.
    g.node("Load Texture").params["filePath"] = "Resources/Textures/photo"
    gray = numpy.linspace(0, 1, 64, dtype=numpy.float64)[None, :, None].repeat(64, 0).repeat(3, 2)
    out = g.render(inputs={"photo": gray}, dtype=numpy.float32)["inverted"]
    assert numpy.allclose(out[..., 0], 1 - gray[..., 0], atol=1 / 255)
    with pytest.raises(KeyError, match="Load Texture"):
        g.render(inputs={"nothing-called-this": picture})
    with pytest.raises(ValueError):
        g.render(inputs={"photo": numpy.zeros((4, 4, 2), numpy.uint8)})


def test_other_threads_run_while_the_gpu_works():
    g = kiln.load(EXAMPLES / "showcase.kiln")
    g.render(resolution=64)
    stamps, stop = [], threading.Event()

    def tick():
        while not stop.is_set():
            stamps.append(time.perf_counter())
            time.sleep(0.001)

    ticker = threading.Thread(target=tick)
    ticker.start()
    time.sleep(0.01)
    started = time.perf_counter()
    g.render(resolution=2048, high_precision=True)
    ended = time.perf_counter()
    stop.set()
    ticker.join()
    # Holding the lock through the execution would leave one gap as long as the render itself.
    during = [started] + [t for t in stamps if started < t < ended] + [ended]
    longest = max(b - a for a, b in zip(during, during[1:]))
    assert ended - started > 0.1 and longest < (ended - started) / 2, (ended - started, longest)
