"""Kiln, the procedural texture engine: load, build, edit and render texture graphs.

    import kiln
    g = kiln.load("examples/showcase.kiln")
    g.set("Blend.opacity", 0.5)
    images = g.render(seed=3)          # {"albedo": numpy array H x W x 4, ...}
    g.save("out", format="exr")        # the files kiln render would write

Graphs execute on the GPU through a headless OpenGL context made on the first render. Every call
on a graph must come from the main thread (others raise ThreadError); long executions release
the GIL, so other threads keep running meanwhile.
"""

from __future__ import annotations

import json as _json
import os as _os
from typing import Any, Dict, Iterator, List, MutableMapping, NamedTuple, Optional, Sequence, Tuple, Union

from . import _kiln

__all__ = [
    "Edge", "ExecuteError", "Graph", "LoadError", "Node", "Parameters", "ThreadError", "kinds",
    "load", "loads",
]

ThreadError = _kiln.ThreadError
"""A call on a graph from a thread other than the main one."""
LoadError = _kiln.LoadError
"""A file or text that is not a graph (or, with strict=True, one that lost nodes or edges)."""
ExecuteError = _kiln.ExecuteError
"""An execution the engine refused, such as a graph with a connection loop."""

_KINDS_TEXT = _kiln.kinds()
# A kind's parameters by name, by stored type name: what Parameters reads on every access.
_PARAMETERS = {k["typeName"]: {p["name"]: p for p in k["parameters"]} for k in _json.loads(_KINDS_TEXT)}


def kinds() -> List[dict]:
    """The node kinds, each described as `kiln nodes --json` describes it: typeName, class, title,
    creationMenu, slots and parameters (name, type, default, min, max, members, text)."""
    return _json.loads(_KINDS_TEXT)


def load(path: Union[str, "_os.PathLike[str]"], strict: bool = False) -> "Graph":
    """Loads a .kiln file. Nodes and edges the file holds but that cannot be read are left out and
    listed in `Graph.problems`; with strict=True they raise LoadError instead. Raises LoadError for
    a file that cannot be read or is no graph."""
    return Graph._loaded(_kiln.Graph.load(_path(path), strict), _path(path))


def loads(text: str, strict: bool = False, name: str = "<string>") -> "Graph":
    """Loads a graph from the text of a .kiln file, as `load` does; `name` stands for the file in
    errors. Resource paths resolve against the built-in resources and the roots a host set, not a
    folder beside a file."""
    if not isinstance(text, str):
        raise TypeError(f"loads takes the text of a graph file, not {type(text).__name__}")
    return Graph._loaded(_kiln.Graph.loads(text, name, strict), name)


class Edge(NamedTuple):
    """A link from an output slot of one node to an input slot of another."""

    guid: str
    from_node: "Node"
    output_slot: int
    to_node: "Node"
    input_slot: int


def _kind_parameters(type_name: str) -> Dict[str, dict]:
    return _PARAMETERS.get(type_name, {})


_FIELDS = {"vector2": ("x", "y"), "rect": ("x", "y", "width", "height"), "color": ("r", "g", "b", "a")}


def _plain(value: Any) -> Any:
    """Python and numpy values as JSON takes them."""
    if hasattr(value, "tolist") and not isinstance(value, (str, bytes)):
        return value.tolist()
    if isinstance(value, tuple):
        return [_plain(v) for v in value]
    if isinstance(value, list):
        return [_plain(v) for v in value]
    if isinstance(value, dict):
        return {k: _plain(v) for k, v in value.items()}
    return value


def _stored(parameter: dict, value: Any) -> Any:
    """The stored form of `value` for the described parameter: sequences for colours, vectors and
    rectangles, member names for enumerations; anything else as it is (the setter checks it)."""
    value = _plain(value)
    kind = parameter["type"]
    if isinstance(value, bool) and kind in ("int", "float"):
        raise TypeError(f"{parameter['name']} is {kind}, not bool")
    if kind == "enum" and isinstance(value, str):
        for member in parameter["members"]:
            if member["name"].lower() == value.lower():
                return member["value"]
        names = ", ".join(m["name"] for m in parameter["members"])
        raise ValueError(f"{parameter['name']} has no member '{value}'; its members: {names}")
    fields = _FIELDS.get(kind)
    if fields and isinstance(value, list):
        if kind == "color" and len(value) == 3:
            value = value + [1.0]
        if len(value) != len(fields):
            raise ValueError(f"{parameter['name']} is a {kind} of {len(fields)} numbers, not {len(value)}")
        return dict(zip(fields, value))
    if kind in ("int", "float", "bool", "string", "enum") and not isinstance(value, (int, float, str, type(None))):
        raise TypeError(f"{parameter['name']} is {kind}, not {type(value).__name__}")
    return value


def _python(parameter: dict, value: Any) -> Any:
    fields = _FIELDS.get(parameter["type"])
    if fields and isinstance(value, dict):
        return tuple(value[f] for f in fields)
    return value


class Parameters(MutableMapping[str, Any]):
    """A node's parameters by stored name. Setting one goes through the kind's own setter and range,
    as `kiln render --set` does, so out-of-range values are clamped; colours, vectors and
    rectangles read as tuples; enumerations take a member's name or number."""

    def __init__(self, node: "Node"):
        self._node = node

    def _described(self, name: str) -> dict:
        described = _kind_parameters(self._node.type_name)
        if name not in described:
            raise KeyError(f"{self._node.title} has no parameter '{name}'; its parameters: {', '.join(described)}")
        return described[name]

    def __getitem__(self, name: str) -> Any:
        parameter = self._described(name)
        return _python(parameter, _json.loads(self._node._graph._g.values(self._node.guid))[name])

    def __setitem__(self, name: str, value: Any) -> None:
        parameter = self._described(name)
        self._node._graph._g.set_param(self._node.guid, name, _json.dumps(_stored(parameter, value)))

    def __delitem__(self, name: str) -> None:
        raise TypeError("a node's parameters cannot be removed; set one to its default instead")

    def __iter__(self) -> Iterator[str]:
        return iter(_kind_parameters(self._node.type_name))

    def __len__(self) -> int:
        return len(_kind_parameters(self._node.type_name))

    def __repr__(self) -> str:
        return f"Parameters({dict(self.items())!r})"


class Node:
    """A handle on one node of a graph. It stays valid while the node is in the graph; after
    `Graph.remove` its calls raise KeyError."""

    def __init__(self, graph: "Graph", guid: str):
        self._graph = graph
        self.guid = guid

    def _info(self) -> dict:
        return _json.loads(self._graph._g.node_info(self.guid))

    @property
    def type_name(self) -> str:
        """The stored type name, "Quorvel.Kiln.KBlendNode"."""
        return self._info()["typeName"]

    @property
    def title(self) -> str:
        """The kind's title, "Blend"."""
        return self._info()["title"]

    @property
    def position(self) -> Tuple[float, float]:
        """Where the editor shows it."""
        return tuple(self._info()["position"])

    @property
    def muted(self) -> bool:
        """A muted node draws nothing: its main output carries its first input's texture as it is.
        Setting it on a node with nothing to hand on (no input, or an input of another data type
        than its output) raises ValueError."""
        return self._info()["muted"]

    @muted.setter
    def muted(self, value: bool) -> None:
        if not isinstance(value, bool):
            raise TypeError(f"muted is True or False, not {value!r}")
        self._graph._g.set_muted(self.guid, value)

    @property
    def label(self) -> str:
        """The name the editor shows in place of the kind's title; empty when none."""
        return self._info()["label"]

    @label.setter
    def label(self, value: str) -> None:
        if not isinstance(value, str):
            raise TypeError(f"label is a str, not {value!r}")
        self._graph._g.set_label(self.guid, value)

    @property
    def output_id(self) -> Optional[str]:
        """An Output node's id; None for other kinds."""
        return self._info().get("outputId")

    @property
    def params(self) -> Parameters:
        return Parameters(self)

    def describe(self) -> dict:
        """The kind's description, as `kiln nodes --json` gives it."""
        return _json.loads(self._graph._g.describe(self.guid))

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Node) and other._graph is self._graph and other.guid == self.guid

    def __hash__(self) -> int:
        return hash(self.guid)

    def __repr__(self) -> str:
        try:
            return f"<kiln.Node {self.title} {self.guid}>"
        except KeyError:
            return f"<kiln.Node (removed) {self.guid}>"


_Slot = Union[str, int]


def _dtype_reads_float(dtype: Any) -> Optional[bool]:
    if dtype is None:
        return None
    import numpy

    dtype = numpy.dtype(dtype)
    if dtype == numpy.uint8:
        return False
    return dtype.kind == "f" or None


def _input_arrays(inputs: Optional[Dict[str, Any]]) -> dict:
    if not inputs:
        return {}
    import numpy

    arrays = {}
    for name, picture in inputs.items():
        array = numpy.asarray(picture)
        if array.dtype.kind == "f" and array.dtype != numpy.float32:
            array = array.astype(numpy.float32)
        elif array.dtype == numpy.bool_:
            array = array.astype(numpy.uint8) * 255
        elif array.dtype != numpy.uint8 and array.dtype != numpy.float32:
            raise TypeError(f"input '{name}' holds {array.dtype}: give uint8 (0..255) or float (0..1) samples")
        arrays[name] = array
    return arrays


class Graph:
    """A texture graph: nodes, the edges between them, a base resolution and a precision."""

    def __init__(self, _graph: Optional[Any] = None):
        """A new empty graph with the defaults of `kiln new` (512 x 512, float textures);
        `kiln.load` and `kiln.loads` read one."""
        self._g = _graph if _graph is not None else _kiln.Graph()
        self.source: Optional[str] = None

    @classmethod
    def _loaded(cls, graph: Any, source: str) -> "Graph":
        g = cls(graph)
        g.source = source
        return g

    # The load report.
    @property
    def problems(self) -> List[str]:
        """What the load had to leave out, one line each: "node <GUID> (<type>): <reason>"."""
        return list(self._g.problems())

    @property
    def warnings(self) -> List[str]:
        """What the load took otherwise than stored (a resolution outside 1..4096, clamped)."""
        return list(self._g.warnings())

    # Stored form.
    def dumps(self) -> str:
        """The graph's canonical stored text, as `kiln fmt` writes it."""
        return self._g.dumps()

    def store(self, path: Union[str, "_os.PathLike[str]"]) -> None:
        """Writes the graph to a .kiln file atomically (the file holds its old text or all of the new)."""
        self._g.store(_path(path))

    # Settings.
    @property
    def resolution(self) -> Tuple[int, int]:
        """Width and height of every texture, 1 to 4096 each; an int sets both."""
        return tuple(self._g.resolution())

    @resolution.setter
    def resolution(self, value: Union[int, Sequence[int]]) -> None:
        width, height = (value, value) if isinstance(value, int) else value
        self._g.set_resolution(_strict_int(width, "width"), _strict_int(height, "height"))

    @property
    def high_precision(self) -> bool:
        """32-bit float textures instead of 8-bit ones."""
        return self._g.high_precision()

    @high_precision.setter
    def high_precision(self, value: bool) -> None:
        if not isinstance(value, bool):
            raise TypeError(f"high_precision is True or False, not {value!r}")
        self._g.set_high_precision(value)

    # Nodes and edges.
    @property
    def nodes(self) -> List[Node]:
        """The nodes in the order they run."""
        return [Node(self, guid) for guid in self._g.nodes()]

    @property
    def edges(self) -> List[Edge]:
        return [Edge(guid, Node(self, a), slot_a, Node(self, b), slot_b) for guid, a, slot_a, b, slot_b in self._g.edges()]

    @property
    def outputs(self) -> List[str]:
        """The ids of the Output nodes, in the graph's order."""
        return [n.output_id for n in self.nodes if n.output_id is not None]

    def node(self, target: str) -> Node:
        """The one node `target` names: its GUID or a 4+ character prefix of it, the class or title
        of a kind the graph holds once ("Blend", "KBlendNode"), or an Output's id. KeyError otherwise."""
        return Node(self, self._g.find(target))

    def add(self, kind: str, *, position: Tuple[float, float] = (0.0, 0.0), **params: Any) -> Node:
        """Adds a node of the kind ("PerlinNoise", "Perlin Noise", "KPerlinNoiseNode") with the given
        parameters, and returns it. ValueError for an unknown kind; the node is not added then."""
        guid = self._g.add(kind, float(position[0]), float(position[1]))
        node = Node(self, guid)
        try:
            for name, value in params.items():
                node.params[name] = value
        except BaseException:
            self._g.remove_node(guid)
            raise
        return node

    def connect(self, a: Node, output: _Slot, b: Node, input: _Slot) -> Edge:
        """Links output slot `output` of `a` to input slot `input` of `b` (names or ids), replacing
        whatever fed that input before."""
        guid = self._g.connect(self._own(a).guid, str(output), self._own(b).guid, str(input))
        return next(e for e in self.edges if e.guid == guid)

    def remove(self, item: Union[Node, Edge]) -> None:
        """Removes a node with the edges touching it, or an edge."""
        if isinstance(item, Edge):
            self._g.remove_edge(item.guid)
        else:
            self._g.remove_node(self._own(item).guid)

    def set(self, name: str, value: Any) -> None:
        """Sets "NODE.PARAMETER" as `kiln render --set` does: NODE as `node()` takes it."""
        target, dot, parameter = name.rpartition(".")
        if not dot or not target or not parameter:
            raise ValueError(f"'{name}' is not NODE.PARAMETER (e.g. Blend.opacity)")
        self.node(target).params[parameter] = value

    def _check_unique(self, outputs: Optional[Sequence[str]]) -> None:
        ids = self.outputs
        shared = sorted({i for i in (_ids(outputs) or ids) if ids.count(i) > 1})
        if shared:
            raise ValueError(f"several Output nodes have the id {', '.join(map(repr, shared))}; "
                             "a dict of arrays holds one each: give them ids of their own")

    def _own(self, node: Node) -> Node:
        if not isinstance(node, Node):
            raise TypeError(f"expected a kiln.Node, not {type(node).__name__}")
        if node._graph is not self:
            raise ValueError(f"{node!r} belongs to another graph")
        return node

    # Execution.
    def render(
        self,
        outputs: Optional[Sequence[str]] = None,
        seed: int = 0,
        resolution: Optional[Union[int, Sequence[int]]] = None,
        high_precision: Optional[bool] = None,
        inputs: Optional[Dict[str, Any]] = None,
        dtype: Any = None,
    ) -> Dict[str, Any]:
        """Executes the graph for its Output nodes (those with the given ids, or all) and returns a
        dict from output id to a new numpy array, H x W x 4 (H x W for an output fed by a Gray
        slot), rows from the top down as image files hold them: uint8 at 8-bit precision, float32
        at high precision, or `dtype`. The arrays are the caller's own; they stay valid whatever
        happens to the graph.

        `seed` offsets every seed parameter as `kiln render --seed` does; `resolution` and
        `high_precision` apply to this render only. `inputs` feeds pictures (H x W or H x W x C
        arrays, C 1, 3 or 4, rows from the top) to Load Texture nodes, each named by its GUID,
        its title when there is one, or the last part of its stored path."""
        as_float = _dtype_reads_float(dtype)
        self._check_unique(outputs)
        with _Overrides(self, resolution, high_precision):
            arrays = self._g.render(_ids(outputs), _strict_int(seed, "seed"), _input_arrays(inputs), as_float)
        if dtype is not None:
            import numpy

            arrays = {k: (a if a.dtype == numpy.dtype(dtype) else a.astype(dtype)) for k, a in arrays.items()}
        return arrays

    def save(
        self,
        dir: Union[str, "_os.PathLike[str]"],
        format: str = "png",
        name: str = "{output}",
        bit_depth: Optional[Union[int, str]] = None,
        outputs: Optional[Sequence[str]] = None,
        seed: int = 0,
        resolution: Optional[Union[int, Sequence[int]]] = None,
        high_precision: Optional[bool] = None,
        inputs: Optional[Dict[str, Any]] = None,
        exr_compression: str = "piz",
        jpg_quality: int = 75,
        png_level: int = 1,
    ) -> List[str]:
        """Executes as `render` does and writes the outputs into `dir` (made when missing) as
        `kiln render` writes them, with its defaults: all files or none. `name` may use {output},
        {usage}, {resolution} and {graph}, and '/' for folders; `bit_depth` is 8 or 16 for png,
        "16f" or "32f" for exr. Returns the files written."""
        options = _kiln.SaveOptions()
        options.format = format
        options.name = name
        options.graph = _os.path.splitext(_os.path.basename(self.source))[0] if self.source else "graph"
        options.depth = None if bit_depth is None else str(bit_depth)
        options.exr_compression = exr_compression
        options.jpg_quality = _strict_int(jpg_quality, "jpg_quality")
        options.png_level = _strict_int(png_level, "png_level")
        with _Overrides(self, resolution, high_precision):
            return self._g.save(_path(dir), _ids(outputs), _strict_int(seed, "seed"), _input_arrays(inputs), options)

    def __repr__(self) -> str:
        width, height = self.resolution
        return f"<kiln.Graph {len(self._g.nodes())} nodes, {width}x{height}{' float' if self.high_precision else ''}>"


def _path(path: Any) -> str:
    path = _os.fspath(path)
    if isinstance(path, bytes):
        path = _os.fsdecode(path)
    if "\0" in path:
        raise ValueError(f"a path holds no NUL character: {path!r}")
    return path


def _strict_int(value: Any, what: str) -> int:
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError(f"{what} is an integer, not {value!r}")
    return value.__index__()


def _ids(outputs: Optional[Sequence[str]]) -> List[str]:
    if outputs is None:
        return []
    if isinstance(outputs, str):
        return [outputs]
    return list(outputs)


class _Overrides:
    """Resolution and precision for one execution, put back afterwards."""

    def __init__(self, graph: Graph, resolution: Any, high_precision: Optional[bool]):
        self._graph, self._resolution, self._high_precision = graph, resolution, high_precision

    def __enter__(self) -> None:
        self._saved = (self._graph.resolution, self._graph.high_precision)
        if self._resolution is not None:
            self._graph.resolution = self._resolution
        if self._high_precision is not None:
            self._graph.high_precision = self._high_precision

    def __exit__(self, *exc: Any) -> None:
        self._graph.resolution, self._graph.high_precision = self._saved
