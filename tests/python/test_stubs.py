"""The type stubs an IDE reads keep up with the node kinds."""

import ast
import importlib.util
from pathlib import Path

import kiln
from conftest import ROOT


def test_the_stubs_are_those_the_kinds_give():
    spec = importlib.util.spec_from_file_location("make_stubs", ROOT / "python" / "make_stubs.py")
    make_stubs = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(make_stubs)
    written = (ROOT / "python" / "kiln" / "__init__.pyi").read_text()
    assert written == make_stubs.stubs(), "the stubs fell behind the kinds: run PYTHONPATH=build/python python3 python/make_stubs.py"
    tree = ast.parse(written)
    graph = next(n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == "Graph")
    overloads = [f for f in graph.body if isinstance(f, ast.FunctionDef) and f.name == "add"]
    assert len(overloads) == len(kiln.kinds()) + 1
    # Every public name of the package is in the stubs.
    stubbed = {n.name for n in tree.body if isinstance(n, (ast.ClassDef, ast.FunctionDef))}
    stubbed |= {t.id for n in tree.body if isinstance(n, ast.Assign) for t in n.targets}
    assert set(kiln.__all__) <= stubbed
