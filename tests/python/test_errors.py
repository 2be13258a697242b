"""Every bad input or misuse is a Python exception with the engine's message, never a crash."""

import threading

import numpy
import pytest

import kiln
from conftest import EXAMPLES


def broken_node_graph():
    text = (EXAMPLES / "worked-example.kiln").read_text()
    return text.replace("Quorvel.Kiln.KInvertNode", "Quorvel.Kiln.KNoSuchNode")


LOADS = [
    (lambda: kiln.load("/nonexistent/graph.kiln"), kiln.LoadError, "graph.kiln"),
    (lambda: kiln.load(EXAMPLES), kiln.LoadError, ""),
    (lambda: kiln.loads("{"), kiln.LoadError, "<string>"),
    (lambda: kiln.loads('{"graphDataSerialized": 3}'), kiln.LoadError, ""),
    (lambda: kiln.loads(b"{}"), TypeError, "text"),
    (lambda: kiln.load("a\0b.kiln"), ValueError, "NUL"),
    (lambda: kiln.loads(broken_node_graph(), strict=True), kiln.LoadError, "KNoSuchNode"),
]


@pytest.mark.parametrize("call, error, message", LOADS)
def test_bad_graphs_raise(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_a_node_that_cannot_be_read_is_reported_not_fatal():
    g = kiln.loads(broken_node_graph())
    assert [n.title for n in g.nodes] == ["Solid Color", "Output"]
    assert len(g.problems) == 2 and "KNoSuchNode" in g.problems[0]
    assert g.problems[1] == "1 node(s) and 2 edge(s) of the stored graph were left out."


def graph():
    return kiln.load(EXAMPLES / "pebbles.kiln")


MISUSES = [
    (lambda g: g.add("NoSuchKind"), ValueError, "NoSuchKind"),
    (lambda g: g.add("Invert", nosuch=1), KeyError, "nosuch"),
    (lambda g: g.node("Blend"), KeyError, "names 3 nodes"),
    (lambda g: g.node("Nothing"), KeyError, "no node"),
    (lambda g: g.set("Perlin Noise.nosuch", 1), KeyError, "nosuch"),
    (lambda g: g.set("opacity", 1), ValueError, "NODE.PARAMETER"),
    (lambda g: g.set("Perlin Noise.scale", "many"), ValueError, ""),
    (lambda g: g.set("Perlin Noise.scale", object()), TypeError, "object"),
    (lambda g: g.set("Perlin Noise.scale", True), TypeError, "bool"),
    (lambda g: g.set("aab729b5.shape", "Hexagram"), ValueError, "members"),
    (lambda g: g.set("Splatter.baseOffset", (1, 2, 3)), ValueError, "2 numbers"),
    (lambda g: setattr(g, "resolution", 0), ValueError, "1 to 4096"),
    (lambda g: setattr(g, "resolution", (4097, 16)), ValueError, "4096"),
    (lambda g: setattr(g, "resolution", "big"), (TypeError, ValueError), ""),
    (lambda g: setattr(g, "high_precision", 1), TypeError, "True or False"),
    (lambda g: g.connect(g.node("Perlin Noise"), "Nope", g.node("Splatter"), 0), KeyError, "output slot 'Nope'"),
    (lambda g: g.connect(g.node("Perlin Noise"), 0, kiln.Graph().add("Invert"), 0), ValueError, "another graph"),
    (lambda g: g.render(outputs=["nope"]), KeyError, "pebbles-blurred"),
    (lambda g: g.render(seed=1.5), TypeError, "seed"),
    (lambda g: g.render(inputs={"Perlin Noise": numpy.zeros((2, 2), numpy.int64)}), TypeError, "uint8"),
    (lambda g: g.save("/proc/kiln-cannot-write-here"), RuntimeError, "kiln-cannot-write-here"),
    (lambda g: g.save("/tmp", format="bmp"), ValueError, "bmp"),
    (lambda g: g.save("/tmp", format="png", bit_depth="32f"), ValueError, "8, 16"),
    (lambda g: g.save("/tmp", name="../{output}"), ValueError, "below the output folder"),
    (lambda g: g.save("/tmp", name="same"), ValueError, "to both"),
]


@pytest.mark.parametrize("call, error, message", MISUSES)
def test_misuse_raises_and_leaves_the_graph_as_it_was(call, error, message):
    g = graph()
    stored = g.dumps()
    with pytest.raises(error, match=message):
        call(g)
    assert g.dumps() == stored


def test_outputs_that_share_an_id_cannot_share_a_dict_or_a_file(tmp_path):
    g = kiln.Graph()
    for _ in range(2):
        g.connect(g.add("Solid Color"), 0, g.add("Output", outputId="same"), 0)
    with pytest.raises(ValueError, match="'same'"):
        g.render()
    with pytest.raises(ValueError, match="to both"):
        g.save(tmp_path)
    assert list(tmp_path.iterdir()) == []


def test_a_connection_loop_is_an_execute_error():
    g = kiln.Graph()
    a, b = g.add("Invert"), g.add("Invert")
    g.add("Output")
    g.connect(a, 1, b, 0)
    g.connect(b, 1, a, 0)
    g.connect(b, 1, g.node("Output"), 0)
    with pytest.raises(kiln.ExecuteError, match="connection loop"):
        g.render()


def test_calls_from_another_thread_raise_and_the_graph_still_works():
    g = graph()
    caught = []

    def worker():
        for call in (g.render, lambda: g.nodes, lambda: kiln.load(EXAMPLES / "invert.kiln")):
            try:
                call()
            except kiln.ThreadError as e:
                caught.append(str(e))

    thread = threading.Thread(target=worker)
    thread.start()
    thread.join()
    assert len(caught) == 3 and all("main thread" in e for e in caught)
    assert g.render(resolution=16)["pebbles"].shape == (16, 16, 4)


def test_a_graph_dropped_on_another_thread_is_released_on_the_main_one():
    holder = [graph()]
    holder[0].render(resolution=16)
    thread = threading.Thread(target=holder.clear)
    thread.start()
    thread.join()
    assert graph().render(resolution=16)["pebbles"].shape == (16, 16, 4)
