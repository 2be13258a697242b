"""Graphs built, edited and stored from Python, with parameters set as --set sets them."""

import numpy
import pytest

import kiln
from conftest import EXAMPLES, read_png

# (target.parameter, what is set, what the setter keeps): the ranges the kinds declare.
CLAMPED = [
    ("Perlin Noise.variant", 3.5, 1.0),
    ("Perlin Noise.scale", -4, 1),
    ("Gaussian Blur.radius", 250, 100),
    ("Splatter.baseOffset", (2, -3), (1.0, -1.0)),
]


@pytest.mark.parametrize("target, value, kept", CLAMPED)
def test_parameters_clamp_as_set_does(target, value, kept, kiln_tool, tmp_path):
    g = kiln.load(EXAMPLES / "pebbles.kiln")
    g.set(target, value)
    node, parameter = target.rsplit(".", 1)
    assert g.node(node).params[parameter] == kept
    text = ",".join(map(str, value)) if isinstance(value, tuple) else str(value)
    kiln_tool("render", EXAMPLES / "pebbles.kiln", "-o", tmp_path, "--outputs", "pebbles-blurred", "--set",
              f"{target}={text}")
    rendered = g.render(outputs=["pebbles-blurred"])["pebbles-blurred"]
    assert numpy.array_equal(rendered, read_png(tmp_path / "pebbles-blurred.png"))


def test_a_material_built_in_code_stores_and_loads_back(tmp_path):
    g = kiln.Graph()
    g.resolution = 128
    noise = g.add("PerlinNoise", scale=8, seed=3, position=(0, 0))
    tint = g.add("Gradient Map", position=(200, 0))
    out = g.add("Output", outputId="albedo", usage="Albedo", position=(400, 0))
    g.connect(noise, "Noise Map", tint, "Input")
    first = g.connect(tint, 1, out, 0)
    assert [(e.from_node, e.to_node) for e in g.edges] == [(noise, tint), (tint, out)]
    # Connecting an input that is fed already replaces its edge.
    g.connect(noise, "noise map", out, "input")
    assert first.guid not in [e.guid for e in g.edges] and len(g.edges) == 2
    g.connect(tint, "Output", out, "Input")
    assert out.params["usage"] == 1 and noise.params["scale"] == 8
    g.store(tmp_path / "built.kiln")

    back = kiln.load(tmp_path / "built.kiln", strict=True)
    assert back.dumps() == g.dumps() == (tmp_path / "built.kiln").read_text()
    assert [n.guid for n in back.nodes] == [n.guid for n in g.nodes]
    assert back.outputs == ["albedo"]
    assert numpy.array_equal(back.render()["albedo"], g.render()["albedo"])

    g.remove(tint)
    assert len(g.nodes) == 2 and g.edges == []
    with pytest.raises(KeyError, match="removed"):
        tint.params["gradient"]


def test_stored_examples_keep_their_canonical_text():
    for graph in ["showcase.kiln", "two-outputs.kiln", "worked-example.kiln"]:
        assert kiln.load(EXAMPLES / graph).dumps() == (EXAMPLES / graph).read_text()
        assert kiln.loads((EXAMPLES / graph).read_text()).dumps() == (EXAMPLES / graph).read_text()


def test_kinds_and_descriptions_are_those_of_kiln_nodes(kiln_tool):
    import json

    assert kiln.kinds() == json.loads(kiln_tool("nodes", "--json").stdout)
    g = kiln.load(EXAMPLES / "worked-example.kiln")
    invert = g.node("Invert")
    assert invert.describe() == next(k for k in kiln.kinds() if k["title"] == "Invert")
    color = g.node("Solid Color")
    color.params["color"] = (0.25, 0.5, 1.0)
    assert color.params["color"] == (0.25, 0.5, 1.0, 1.0)
    assert set(color.params) == {p["name"] for p in color.describe()["parameters"]}


def test_a_muted_labelled_node_hands_its_input_on_and_is_stored(tmp_path):
    g = kiln.Graph()
    g.resolution = 16
    noise = g.add("Perlin Noise", scale=4)
    invert = g.add("Invert")
    out = g.add("Output", outputId="height")
    g.connect(noise, 0, invert, 0)
    g.connect(noise, 0, out, 0)
    direct = g.render()["height"]
    g.connect(invert, 1, out, 0)
    inverted = g.render()["height"]
    plain = g.dumps()

    invert.muted = True
    invert.label = "Skipped"
    through = g.render()["height"]
    assert numpy.array_equal(through, direct) and not numpy.array_equal(through, inverted)

    g.store(tmp_path / "muted.kiln")
    back = kiln.load(tmp_path / "muted.kiln", strict=True)
    assert back.node(invert.guid).muted and back.node(invert.guid).label == "Skipped"
    invert.muted = False
    invert.label = ""
    assert g.dumps() == plain
    with pytest.raises(ValueError, match="has no input to hand on"):
        noise.muted = True
    with pytest.raises(TypeError, match="True or False"):
        invert.muted = 1
    assert g.dumps() == plain
