"""A long-running process (a data loader, a notebook) renders without growing."""

import os

import numpy

import kiln
from conftest import EXAMPLES


def held():
    with open("/proc/self/statm") as statm:
        resident_kib = int(statm.read().split()[1]) * os.sysconf("SC_PAGESIZE") // 1024
    return dict(kiln._kiln.held(), fds=len(os.listdir("/proc/self/fd")), resident_kib=resident_kib)


def test_memory_stays_flat_over_a_thousand_renders():
    g = kiln.load(EXAMPLES / "pebbles.kiln")
    picture_graph = kiln.load(EXAMPLES / "embed" / "inverted-sample.kiln")
    picture = numpy.full((32, 32, 4), 200, numpy.uint8)

    def once(i):
        g.render(seed=i % 7, resolution=32)
        picture_graph.render(inputs={"Load Texture": picture})
        kiln.loads((EXAMPLES / "invert.kiln").read_text()).render()

    for i in range(50):
        once(i)
    before = held()
    for i in range(1000):
        once(i)
    after = held()
    assert after["textures"] == before["textures"] and after["programs"] == before["programs"], (before, after)
    assert after["fds"] == before["fds"], (before, after)
    # The allocator's slack moves by up to about 3 MiB either way between runs of 1,000 (measured);
    # a leak of 3 KiB a render, a third of one 32 x 32 float picture, would pass 8 MiB.
    assert after["resident_kib"] - before["resident_kib"] < 8 * 1024, (before, after)
