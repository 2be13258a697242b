#!/usr/bin/env python3
"""Writes kiln/__init__.pyi, the type stubs of the kiln package, from the node kinds themselves: one
`Graph.add` overload per kind with its parameters as keywords, so that an IDE completes them and
shows what each does. A test fails when the checked-in stubs fall behind the kinds.

    PYTHONPATH=build/python python3 python/make_stubs.py
"""

import sys
from pathlib import Path

STUB = Path(__file__).resolve().parent / "kiln" / "__init__.pyi"

TYPES = {
    "bool": "bool",
    "int": "int",
    "float": "float",
    "string": "Optional[str]",
    "vector2": "Tuple[float, float]",
    "color": "Union[Tuple[float, float, float], Tuple[float, float, float, float]]",
    "rect": "Tuple[float, float, float, float]",
}

HEAD = '''"""Type stubs of the kiln package, written by python/make_stubs.py from the node kinds."""

from os import PathLike
from typing import Any, Dict, Iterator, List, Literal, MutableMapping, NamedTuple, Optional, Sequence, Tuple, Union, overload

import numpy

_Path = Union[str, PathLike[str]]
_Slot = Union[str, int]

class ThreadError(RuntimeError): ...
class LoadError(RuntimeError): ...
class ExecuteError(RuntimeError): ...

def kinds() -> List[Dict[str, Any]]: ...
def load(path: _Path, strict: bool = False) -> Graph: ...
def loads(text: str, strict: bool = False, name: str = "<string>") -> Graph: ...

class Edge(NamedTuple):
    guid: str
    from_node: Node
    output_slot: int
    to_node: Node
    input_slot: int

class Parameters(MutableMapping[str, Any]):
    def __getitem__(self, name: str) -> Any: ...
    def __setitem__(self, name: str, value: Any) -> None: ...
    def __delitem__(self, name: str) -> None: ...
    def __iter__(self) -> Iterator[str]: ...
    def __len__(self) -> int: ...

class Node:
    guid: str
    @property
    def type_name(self) -> str: ...
    @property
    def title(self) -> str: ...
    @property
    def position(self) -> Tuple[float, float]: ...
    @property
    def muted(self) -> bool: ...
    @muted.setter
    def muted(self, value: bool) -> None: ...
    @property
    def label(self) -> str: ...
    @label.setter
    def label(self, value: str) -> None: ...
    @property
    def output_id(self) -> Optional[str]: ...
    @property
    def params(self) -> Parameters: ...
    def describe(self) -> Dict[str, Any]: ...

class Graph:
    source: Optional[str]
    def __init__(self) -> None: ...
    @property
    def problems(self) -> List[str]: ...
    @property
    def warnings(self) -> List[str]: ...
    def dumps(self) -> str: ...
    def store(self, path: _Path) -> None: ...
    @property
    def resolution(self) -> Tuple[int, int]: ...
    @resolution.setter
    def resolution(self, value: Union[int, Sequence[int]]) -> None: ...
    @property
    def high_precision(self) -> bool: ...
    @high_precision.setter
    def high_precision(self, value: bool) -> None: ...
    @property
    def nodes(self) -> List[Node]: ...
    @property
    def edges(self) -> List[Edge]: ...
    @property
    def outputs(self) -> List[str]: ...
    def node(self, target: str) -> Node: ...
    def connect(self, a: Node, output: _Slot, b: Node, input: _Slot) -> Edge: ...
    def remove(self, item: Union[Node, Edge]) -> None: ...
    def set(self, name: str, value: Any) -> None: ...
    def render(
        self,
        outputs: Optional[Union[str, Sequence[str]]] = None,
        seed: int = 0,
        resolution: Optional[Union[int, Sequence[int]]] = None,
        high_precision: Optional[bool] = None,
        inputs: Optional[Dict[str, numpy.ndarray]] = None,
        dtype: Any = None,
    ) -> Dict[str, numpy.ndarray]: ...
    def save(
        self,
        dir: _Path,
        format: Literal["png", "jpg", "exr", "tga"] = "png",
        name: str = "{output}",
        bit_depth: Optional[Union[int, str]] = None,
        outputs: Optional[Union[str, Sequence[str]]] = None,
        seed: int = 0,
        resolution: Optional[Union[int, Sequence[int]]] = None,
        high_precision: Optional[bool] = None,
        inputs: Optional[Dict[str, numpy.ndarray]] = None,
        exr_compression: Literal["none", "zip", "piz", "dwaa"] = "piz",
        jpg_quality: int = 75,
        png_level: int = 1,
    ) -> List[str]: ...
'''


def parameter_type(parameter):
    if parameter["type"] == "enum":
        names = ", ".join(repr(m["name"]) for m in parameter["members"])
        return f"Union[int, Literal[{names}]]"
    return TYPES.get(parameter["type"], "Any")


def overload(kind):
    names = [kind["class"][1:].removesuffix("Node"), kind["title"], kind["class"]]
    literal = ", ".join(repr(n) for n in dict.fromkeys(names))
    keywords = "".join(f", {p['name']}: {parameter_type(p)} = ..." for p in kind["parameters"])
    slots = ", ".join(f"{s['direction']} {s['id']} {s['name']} ({s['dataType']})" for s in kind["slots"])
    lines = [f"{kind['title']} ({kind['creationMenu']}). Slots: {slots}."]
    for p in kind["parameters"]:
        lines.append(f"{p['name']}: {p.get('text') or p['type']}")
    doc = "\n\n        ".join(line.replace("\\", "\\\\").replace('"""', "'''") for line in lines)
    return (
        "    @overload\n"
        f"    def add(self, kind: Literal[{literal}], *, position: Tuple[float, float] = ...{keywords}) -> Node:\n"
        f'        """{doc}"""\n'
    )


def stubs():
    # The built package, not its sources beside this script (they lack the compiled part).
    here = Path(__file__).resolve().parent
    sys.path = [p for p in sys.path if Path(p or ".").resolve() != here]
    import kiln

    body = "".join(overload(kind) for kind in kiln.kinds())
    fallback = (
        "    @overload\n"
        "    def add(self, kind: str, *, position: Tuple[float, float] = ..., **params: Any) -> Node: ...\n"
    )
    return HEAD + body + fallback


if __name__ == "__main__":
    STUB.write_text(stubs())
    print(f"{STUB} written", file=sys.stderr)
