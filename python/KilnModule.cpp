// The compiled part of the `kiln` Python package: graphs held by `KGraphHost` and driven through
// the host façade (host/KHost.h). Values cross as JSON text and nodes as GUID text; the
// pure-Python part (kiln/__init__.py) turns them into Python's own types.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "graph/KNodeDescription.h"
#include "host/KHost.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace py = pybind11;
using namespace Quorvel::Kiln;

namespace {

/// Raised for a call from any thread but the main one (kiln.ThreadError).
struct WrongThread : std::runtime_error {
  using std::runtime_error::runtime_error;
};
/// Raised with the engine's message when a file cannot be read as a graph (kiln.LoadError).
struct LoadFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
/// Raised with the engine's message when an execution is refused (kiln.ExecuteError).
struct ExecuteFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
/// A name that finds no node, slot, parameter or output (KeyError).
struct NotFound : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The thread id that Python's `threading` reports for the main thread, stored while the module is
// being imported. It is asked for rather than taken from the importing thread, so an import on a
// worker thread still records the right one.
unsigned long mainThread = 0;

// Graphs dropped on another thread wait here for the main thread: releasing their textures is GL
// work, which only the thread of the context may do.
std::mutex pendingMutex;
// Guarded by `pendingMutex`: `~PyGraph` adds to it from other threads, `ReleasePending` empties
// it.
std::vector<std::unique_ptr<KGraphHost>> pending;

// Destroys the waiting graphs, so it may run on the main thread only; it does not check this
// itself.
void ReleasePending() {
  // Declared outside the locked block so that the graphs are destroyed after the mutex is free
  // again. A thread dropping a graph meanwhile waits only for the swap, not for the release of
  // textures.
  std::vector<std::unique_ptr<KGraphHost>> released;
  {
    std::lock_guard lock(pendingMutex);
    released.swap(pending);
  }
}

/// Every call on a graph comes here first: the GL context, made on the first execution, and the
/// graphs belong to the main thread, as everything in the engine does.
void OnMainThread(const char* what) {
  // The check has to come before `ReleasePending`, which would otherwise destroy graphs on the
  // wrong thread.
  if (PyThread_get_thread_ident() != mainThread)
    throw WrongThread(
        std::string(what) +
        " was called from a thread other than the main thread; Kiln's graphs and its GL context "
        "belong to the main thread.");
  // Graphs dropped elsewhere have no wake-up of their own: they stay in `pending` until the main
  // thread next makes a checked call, or until exit.
  ReleasePending();
}

/// The engine's errors of an operation that reads a graph, as LoadError.
template <class F>
auto Loading(F load) {
  // Catches the base class, so an `ArgumentException` or `FormatException` met while loading also
  // becomes LoadError instead of the ValueError that the module's translator would make of it.
  try {
    return load();
  } catch (const Engine::Exception& e) {
    throw LoadFailure(e.what());
  }
}

/// An argument that names nothing is a KeyError; other refused arguments keep ValueError.
template <class F>
auto Naming(F find) {
  try {
    return find();
  } catch (const Engine::ArgumentException& e) {
    // `NotFound` is not an `Engine::Exception`, so it passes the engine handlers of the callers
    // and reaches the translator unchanged.
    throw NotFound(e.what());
  }
}

Engine::Json::Value ParseJson(const std::string& text) {
  // With exceptions turned off the parser reports bad text as a discarded value, which the next
  // line turns into the engine's own error and so into a ValueError.
  auto value = Engine::Json::Value::parse(text, nullptr, false);
  if (value.is_discarded()) throw Engine::ArgumentException("Not a JSON value: " + text.substr(0, 200));
  return value;
}

/// One graph as Python holds it, with the file it came from for its resource root.
class PyGraph {
 public:
  // `file` is given only by `Graph.load`; graphs made empty or parsed from text have none.
  explicit PyGraph(KGraphHost host, std::optional<std::filesystem::path> file = {})
      : host_(std::make_unique<KGraphHost>(std::move(host))), file_(std::move(file)) {}
  // On the main thread the host is destroyed right here with the other members. On any other
  // thread its ownership moves to `pending`, so this destructor touches no GL object and `host_`
  // is left null.
  ~PyGraph() {
    if (PyThread_get_thread_ident() == mainThread) return;
    std::lock_guard lock(pendingMutex);
    pending.push_back(std::move(host_));
  }
  PyGraph(const PyGraph&) = delete;
  PyGraph& operator=(const PyGraph&) = delete;

  // The way to the host for the bound methods: the thread check runs before the host is handed
  // out. `what` is the name that a ThreadError shows to the Python caller.
  KGraphHost& Host(const char* what) {
    OnMainThread(what);
    return *host_;
  }
  KGraph& Graph(const char* what) { return Host(what).Graph(); }

  std::shared_ptr<KAbstractTextureNode> Node(const std::string& guid, const char* what) {
    KGraph& graph = Graph(what);
    // Text that is not a GUID and a GUID the graph does not hold end in the same KeyError, so
    // callers need not tell them apart.
    const auto parsed = Engine::Guid::TryParse(guid);
    auto node = parsed ? graph.GraphData()->GetNodeByGUID(*parsed) : nullptr;
    if (!node) throw NotFound("The graph has no node " + guid + " (was it removed?).");
    return node;
  }

  /// Executes the outputs with ids `ids` (all when empty) at seed offset `seed`, with `inputs`
  /// fed to Load Texture nodes, and hands the outputs to `use` while the seeds are offset.
  template <class Use>
  void Execute(const char* what, const std::vector<std::string>& ids, long long seed, const py::dict& inputs,
               Use use) {
    // The steps depend on their order: outputs are chosen first, so an unknown id fails before any
    // node is fed; then come inputs, resource root, GL context and seed offset, and only then the
    // execution.
    KGraphHost& host = Host(what);
    const auto outputs = Naming([&] { return Host::SelectOutputs(host, ids); });
    std::vector<std::shared_ptr<KAbstractTextureNode>> fed;
    // Takes the pictures back from the fed nodes on every way out, also when a later input or the
    // execution throws; otherwise the next run would still see them. It is declared after `fed`,
    // which it refers to, so it is destroyed first.
    struct Unfeed {
      std::vector<std::shared_ptr<KAbstractTextureNode>>& nodes;
      ~Unfeed() {
        for (const auto& node : nodes)
          std::static_pointer_cast<KLoadTextureNode>(node)->SetCustomTexture(nullptr);
      }
    } unfeed{fed};
    // The picture is converted outside `Naming` and the name resolved inside it: a picture of the
    // wrong type or shape is a ValueError, a name that `SupplyTexture` refuses is a KeyError.
    for (const auto& [name, value] : inputs) {
      const auto picture = py::cast<py::array>(value);
      const auto texture = PictureTexture(picture);
      const auto nodes =
          Naming([&] { return Host::SupplyTexture(host.Graph(), py::cast<std::string>(name), texture); });
      // Recorded straight after each input, so that if the second of two inputs fails, the nodes
      // fed by the first are still cleared.
      fed.insert(fed.end(), nodes.begin(), nodes.end());
    }
    // The graph file is state shared by the whole process, so each execution sets it anew. Without
    // the clearing branch, a graph with no file would resolve resources against the file of
    // whichever graph ran before it.
    if (file_)
      Engine::Resources::SetGraphFile(*file_);
    else
      Engine::Resources::ClearGraphFile();
    // The first execution makes the GL context, with the driver threads kiln render would give
    // this graph's size.
    const Engine::Vector2Int size = host.Graph().BaseResolution();
    Engine::GpuDevice::EnsureContextWithCpuThreads(
        Host::CpuDriverThreads(static_cast<long>(size.x) * size.y));
    // Lives to the end of this method, so `use` still reads or saves the outputs under the same
    // seeds they were executed with.
    Host::KSeedOffset seeds(host.Graph(), seed);
    try {
      // Lets other Python threads run during the execution. They may drop graphs meanwhile, which
      // go to `pending`, but their calls on graphs are refused. The lock is held again before the
      // handler below or `use` runs, as both may need Python.
      py::gil_scoped_release unlocked;
      Host::ExecuteOutputs(host, outputs);
    } catch (const Engine::Exception& e) {
      // Only the execution itself is wrapped: an engine error thrown later by `use`, such as a
      // failed save, keeps its own type and goes to the module's translator.
      throw ExecuteFailure(e.what());
    }
    use(host, outputs);
    Engine::EndOfFrame();
  }

 private:
  /// A texture of an H x W (gray) or H x W x C array of uint8 or float32, C 1, 3 or 4.
  static std::shared_ptr<Engine::Texture2D> PictureTexture(const py::array& picture) {
    // Compares by identity and converts nothing: float64 or byte-swapped float32 samples are
    // refused rather than having their bytes misread below.
    const bool isFloat = picture.dtype().is(py::dtype::of<float>());
    if (!isFloat && !picture.dtype().is(py::dtype::of<std::uint8_t>()))
      throw Engine::ArgumentException("An input picture holds uint8 or float32 samples.");
    if (picture.ndim() != 2 && picture.ndim() != 3)
      throw Engine::ArgumentException("An input picture is H x W or H x W x C, not of " +
                                      std::to_string(picture.ndim()) + " dimensions.");
    // Sides past an int would wrap; the façade refuses those past 4096 with its own message.
    if (picture.shape(0) > 4096 || picture.shape(1) > 4096)
      throw Engine::ArgumentException("A picture is 1 to 4096 pixels on each side, not " +
                                      std::to_string(picture.shape(1)) + " x " +
                                      std::to_string(picture.shape(0)) + ".");
    // A slice, a transposed view or a column-major array is copied into row order, since the span
    // below reads `nbytes()` bytes in one run; an array already laid out so is used as it is.
    // `contiguous` must outlive that span.
    const auto contiguous = py::array::ensure(picture, py::array::c_style);
    // A 2-D array counts as one channel. A uint8 array of shape (480, 640, 3) gives 3 channels and
    // 480 * 640 * 3 = 921600 bytes.
    const int channels = picture.ndim() == 3 ? static_cast<int>(picture.shape(2)) : 1;
    const std::span<const std::byte> bytes(static_cast<const std::byte*>(contiguous.data()),
                                           contiguous.nbytes());
    // NumPy puts rows first while the façade takes the width first, hence `shape(1)` before
    // `shape(0)`.
    return Host::TextureFromPixels(static_cast<int>(picture.shape(1)), static_cast<int>(picture.shape(0)),
                                   channels, isFloat, bytes);
  }

  std::unique_ptr<KGraphHost> host_;
  // Becomes the resource root in `Execute`. Storing the graph under another path does not change
  // it.
  std::optional<std::filesystem::path> file_;
};

// Reads each executed output into a NumPy array of its own and returns them keyed by output id;
// `asFloat` left empty leaves the sample type to `OutputShape`.
py::dict Render(PyGraph& g, const std::vector<std::string>& ids, long long seed, const py::dict& inputs,
                std::optional<bool> asFloat) {
  py::dict arrays;
  g.Execute("Graph.render", ids, seed, inputs,
            [&](KGraphHost& host, const std::vector<std::shared_ptr<KOutputNode>>& outputs) {
              for (const auto& output : outputs) {
                const Host::KPixelShape shape = Host::OutputShape(host, *output, asFloat);
                // Rows first, and no channel axis for a single channel, matching what input
                // pictures may look like: 640 x 480 pixels with 4 channels give (480, 640, 4),
                // gray ones (480, 640).
                std::vector<py::ssize_t> dims{shape.height, shape.width};
                if (shape.channels > 1) dims.push_back(shape.channels);
                py::array array = shape.isFloat ? py::array(py::dtype::of<float>(), dims)
                                                : py::array(py::dtype::of<std::uint8_t>(), dims);
                const std::span<std::byte> into(static_cast<std::byte*>(array.mutable_data()),
                                                array.nbytes());
                {
                  // The array is allocated and its memory address taken while the interpreter lock
                  // is held; only the filling of raw bytes runs without it. No Python code can see
                  // the array before it enters the dict.
                  py::gil_scoped_release unlocked;
                  Host::ReadOutput(host, *output, shape, into);
                }
                // Needs the interpreter lock again, hence the inner block above. Outputs sharing
                // an id share one entry, and the later one replaces the earlier.
                arrays[py::str(output->OutputId().value.value_or(""))] = array;
              }
            });
  return arrays;
}

// Executes as `Render` does, but writes files, and returns their paths in the order `SaveOutputs`
// gives them.
std::vector<std::string> Save(PyGraph& g, const std::filesystem::path& folder,
                              const std::vector<std::string>& ids, long long seed, const py::dict& inputs,
                              const Host::KSaveOptions& options) {
  std::vector<std::string> files;
  g.Execute("Graph.save", ids, seed, inputs,
            [&](KGraphHost& host, const std::vector<std::shared_ptr<KOutputNode>>& outputs) {
              // The whole step can run without the interpreter lock because it touches C++ objects
              // only; the paths become Python strings after the method has returned.
              py::gil_scoped_release unlocked;
              for (const auto& file : Host::SaveOutputs(host, outputs, folder, options))
                files.push_back(file.string());
            });
  return files;
}

std::string NodeJson(const KAbstractTextureNode& node) {
  const Engine::Rect& at = node.DrawState().position;
  Engine::Json::Value info = {{"guid", node.GUID().ToString()},
                              {"typeName", std::string(node.TypeFullName())},
                              {"title", std::string(node.Descriptor().title)},
                              {"position", {at.x, at.y}},
                              {"muted", node.Muted()},
                              {"label", node.Label()}};
  // The key is present for output nodes only, so its absence tells the reader that a node is no
  // output.
  if (const auto* output = dynamic_cast<const KOutputNode*>(&node))
    info["outputId"] = output->OutputId().value.value_or("");
  return info.dump();
}

}  // namespace

PYBIND11_MODULE(_kiln, m) {
  m.doc() = "The compiled part of kiln; use the kiln package.";
  // Has to be set before any bound function can be called, since `OnMainThread` and `~PyGraph`
  // compare against it.
  mainThread = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
  KNodeLibrary::RegisterNodeKinds();

  // All three derive from RuntimeError, so Python code can catch them singly or together. The
  // translator registered below has no handler for them and lets them through to these.
  py::register_exception<WrongThread>(m, "ThreadError", PyExc_RuntimeError);
  py::register_exception<LoadFailure>(m, "LoadError", PyExc_RuntimeError);
  py::register_exception<ExecuteFailure>(m, "ExecuteError", PyExc_RuntimeError);
  // Handlers go from derived to base: with `Engine::Exception` first, refused arguments would
  // surface as RuntimeError instead of ValueError. An `ArgumentNullException` is caught as the
  // `ArgumentException` it derives from.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const NotFound& e) {
      PyErr_SetString(PyExc_KeyError, e.what());
    } catch (const Engine::ArgumentException& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const Engine::FormatException& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const Engine::InvalidOperationException& e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
    } catch (const Engine::Exception& e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
    }
  });
  // Textures of graphs still held at exit are released while the context still stands.
  py::module_::import("atexit").attr("register")(py::cpp_function([] {
    // No further call on a graph will come to empty `pending`, so graphs dropped on other threads
    // since the last one are released here.
    ReleasePending();
    Engine::EndOfFrame();
  }));

  // What the process holds on the GPU, for a host watching for leaks.
  m.def("held", [] {
    // Does not go through `OnMainThread`, so graphs waiting in `pending` are not released first
    // and their textures can still be counted.
    return py::dict(py::arg("textures") = Engine::Texture::LiveGpuTextureCount(),
                    py::arg("programs") = Engine::Shader::CompiledProgramCount());
  });
  // Returns one JSON array as text, with a description per registered node kind; no graph is
  // involved.
  m.def("kinds", [] {
    Engine::Json::Value list = Engine::Json::Value::array();
    for (const KNodeKind& kind : KNodeLibrary::Entries()) list.push_back(ToJson(DescribeNodeKind(kind)));
    return list.dump();
  });

  py::class_<Host::KSaveOptions>(m, "SaveOptions")
      .def(py::init<>())
      .def_readwrite("format", &Host::KSaveOptions::format)
      .def_readwrite("name", &Host::KSaveOptions::name)
      .def_readwrite("graph", &Host::KSaveOptions::graph)
      .def_readwrite("depth", &Host::KSaveOptions::depth)
      .def_readwrite("exr_compression", &Host::KSaveOptions::exrCompression)
      .def_readwrite("jpg_quality", &Host::KSaveOptions::jpgQuality)
      .def_readwrite("png_level", &Host::KSaveOptions::pngLevel);

  py::class_<PyGraph>(m, "Graph")
      .def(py::init([] { return std::make_unique<PyGraph>(KGraphHost(std::make_shared<KGraph>())); }))
      .def_static("load",
                  [](const std::filesystem::path& file, bool strict) {
                    // There is no graph yet whose `Host` would check the thread, so the static
                    // loaders do it themselves.
                    OnMainThread("kiln.load");
                    return Loading([&] { return std::make_unique<PyGraph>(Host::Load(file, strict), file); });
                  })
      .def_static(
          "loads",
          [](const std::string& text, const std::string& name, bool strict) {
            OnMainThread("kiln.loads");
            // Without a file the graph has no resource root of its own; `name` goes only to the
            // parser.
            return Loading([&] { return std::make_unique<PyGraph>(Host::Parse(text, name, strict)); });
          })
      .def("problems", [](PyGraph& g) { return Host::LoadProblems(g.Host("Graph.problems")); })
      .def("warnings", [](PyGraph& g) { return g.Host("Graph.warnings").LoadWarnings(); })
      .def("dumps", [](PyGraph& g) { return KGraphFile::Store(g.Graph("Graph.dumps")); })
      .def("store", [](PyGraph& g,
                       const std::filesystem::path& file) { KGraphFile::Save(g.Graph("Graph.store"), file); })
      .def("resolution",
           [](PyGraph& g) {
             const auto size = g.Graph("Graph.resolution").BaseResolution();
             return std::pair(size.x, size.y);
           })
      .def("set_resolution",
           [](PyGraph& g, int width, int height) {
             // Checked ahead of the thread, so a bad size is a ValueError wherever the call comes
             // from. Both bounds are inclusive: 1 and 4096 pass, 0 and 4097 do not.
             if (width < 1 || height < 1 || width > 4096 || height > 4096)
               throw Engine::ArgumentException("A resolution is 1 to 4096 on each side, not " +
                                               std::to_string(width) + " x " + std::to_string(height) + ".");
             g.Graph("Graph.resolution").SetBaseResolution({width, height});
           })
      .def("high_precision", [](PyGraph& g) { return g.Graph("Graph.high_precision").UseHighPrecision(); })
      .def("set_high_precision",
           [](PyGraph& g, bool value) { g.Graph("Graph.high_precision").SetUseHighPrecision(value); })
      .def("nodes",
           [](PyGraph& g) {
             // Python gets GUID text, not node pointers, so a removed node cannot be kept in use
             // from there: the next lookup of its GUID fails in `Node`.
             std::vector<std::string> guids;
             for (const auto& node : g.Graph("Graph.nodes").GraphData()->Nodes())
               guids.push_back(node->GUID().ToString());
             return guids;
           })
      .def("node_info", [](PyGraph& g, const std::string& guid) { return NodeJson(*g.Node(guid, "Node")); })
      .def("edges",
           [](PyGraph& g) {
             // Each tuple is the edge's GUID, then node and slot id the edge leaves from, then
             // node and slot id it enters.
             std::vector<std::tuple<std::string, std::string, int, std::string, int>> edges;
             for (const auto& e : g.Graph("Graph.edges").GraphData()->Edges())
               edges.emplace_back(e->GUID().ToString(), e->OutputSlot().NodeGuid().ToString(),
                                  e->OutputSlot().SlotId(), e->InputSlot().NodeGuid().ToString(),
                                  e->InputSlot().SlotId());
             return edges;
           })
      .def("find",
           [](PyGraph& g, const std::string& target) {
             return Naming([&] { return Host::FindNode(g.Graph("Graph.node"), target); })->GUID().ToString();
           })
      .def("add",
           [](PyGraph& g, const std::string& kind, float x, float y) {
             // Not wrapped in `Naming`, unlike `find`: an `ArgumentException` about the kind stays
             // a ValueError.
             return Host::AddNode(g.Graph("Graph.add"), kind, {x, y})->GUID().ToString();
           })
      .def("connect",
           [](PyGraph& g, const std::string& from, const std::string& output, const std::string& to,
              const std::string& input) {
             // Both ends are looked up before anything is changed, and the pointers keep the nodes
             // alive through the call. Any `ArgumentException` from connecting, as for a slot
             // name, becomes a KeyError.
             const auto a = g.Node(from, "Graph.connect"), b = g.Node(to, "Graph.connect");
             return Naming([&] { return Host::Connect(g.Graph("Graph.connect"), *a, output, *b, input); })
                 ->GUID()
                 .ToString();
           })
      .def("remove_node",
           [](PyGraph& g, const std::string& guid) {
             // The pointer returned by `Node` lasts until the statement ends, so the node stays
             // alive while it is being taken out of the graph.
             Host::RemoveNode(g.Graph("Graph.remove"), *g.Node(guid, "Graph.remove"));
           })
      .def("remove_edge",
           [](PyGraph& g, const std::string& guid) {
             KGraph& graph = g.Graph("Graph.remove");
             const auto parsed = Engine::Guid::TryParse(guid);
             const auto edge = parsed ? graph.GraphData()->GetEdgeByGUID(*parsed) : nullptr;
             if (!edge) throw NotFound("The graph has no edge " + guid + " (was it removed?).");
             Host::RemoveEdge(graph, *edge);
           })
      .def("describe",
           [](PyGraph& g, const std::string& guid) {
             return ToJson(DescribeNode(*g.Node(guid, "Node.describe"))).dump();
           })
      .def("values",
           [](PyGraph& g, const std::string& guid) {
             return CurrentValues(*g.Node(guid, "Node.params")).dump();
           })
      .def("set_param",
           [](PyGraph& g, const std::string& guid, const std::string& name, const std::string& json) {
             const auto node = g.Node(guid, "Node.params");
             // Parsed outside `Naming`, so malformed JSON is a ValueError, while an
             // `ArgumentException` from setting the parameter is a KeyError.
             const auto value = ParseJson(json);
             Naming([&] { Host::SetNodeParameter(*node, name, value); });
           })
      .def("set_muted",
           [](PyGraph& g, const std::string& guid, bool muted) {
             const auto node = g.Node(guid, "Node.muted");
             // Muting a node that has nothing to hand on is the caller's mistake, as a bad value is.
             try {
               node->SetMuted(muted);
             } catch (const Engine::InvalidOperationException& e) {
               // Turns what would be a RuntimeError in Python into a ValueError.
               throw Engine::ArgumentException(e.what());
             }
           })
      .def("set_label", [](PyGraph& g, const std::string& guid,
                           const std::string& label) { g.Node(guid, "Node.label")->SetLabel(label); })
      .def("render", &Render, py::arg("outputs"), py::arg("seed"), py::arg("inputs"), py::arg("as_float"))
      .def(
          "save",
          [](PyGraph& g, const std::filesystem::path& folder, const std::vector<std::string>& ids,
             long long seed, const py::dict& inputs,
             const Host::KSaveOptions& options) { return Save(g, folder, ids, seed, inputs, options); },
          py::arg("folder"), py::arg("outputs"), py::arg("seed"), py::arg("inputs"), py::arg("options"));
}
