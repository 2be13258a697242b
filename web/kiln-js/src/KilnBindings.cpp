// The engine's side of kiln.js: the host façade (src/host/KHost.h) bound with embind, so that the
// page resolves names, sets parameters and reads outputs by the same rules as the command line
// and the Python module. kiln.mjs wraps these in the documented JavaScript API.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/ImageCodecs.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/GpuDevice.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "graph/KNodeDescription.h"
#include "host/KHost.h"
#include "nodes/KNodeExample.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/graphs/KGraphTemplate.h"

using namespace Quorvel::Kiln;
using emscripten::val;

namespace {

/// The exception's kind as the engine names it, for the JavaScript error's `name`.
const char* KindName(const std::exception& e) {
  if (dynamic_cast<const Engine::ArgumentNullException*>(&e)) return "ArgumentNullException";
  if (dynamic_cast<const Engine::ArgumentException*>(&e)) return "ArgumentException";
  if (dynamic_cast<const Engine::FormatException*>(&e)) return "FormatException";
  if (dynamic_cast<const Engine::InvalidOperationException*>(&e)) return "InvalidOperationException";
  if (dynamic_cast<const Engine::Exception*>(&e)) return "Exception";
  return "Error";
}

/// The failure of the last call, which kiln.mjs takes (`takeError`) after each call and throws as
/// a `KilnError`. Nothing is thrown across the module's frames: a JavaScript exception would leave
/// them without running their destructors (the arguments' strings, the C++ exception).
struct Failure {
  std::string message;
  std::string kind;
};
std::optional<Failure> gFailure;

/// Runs `body`; an exception becomes the pending failure, and the call returns an empty value.
template <class F>
auto Guarded(F body) -> decltype(body()) {
  using Result = decltype(body());
  try {
    return body();
  } catch (const std::exception& e) {
    gFailure = Failure{e.what(), KindName(e)};
  }
  if constexpr (std::is_same_v<Result, val>)
    return val::undefined();
  else if constexpr (!std::is_void_v<Result>)
    return Result{};
}

val TakeError() {
  if (!gFailure) return val::null();
  val error = val::object();
  error.set("message", gFailure->message);
  error.set("kind", gFailure->kind);
  gFailure.reset();
  return error;
}

Engine::Json::Value ParseJson(const std::string& text, const char* what) {
  auto value = Engine::Json::Value::parse(text, nullptr, false);
  if (value.is_discarded())
    throw Engine::ArgumentException(std::string(what) + " is not JSON: " + text.substr(0, 200));
  return value;
}

std::vector<std::string> Strings(const std::string& json) {
  const auto value = ParseJson(json, "The list of outputs");
  if (!value.is_array()) throw Engine::ArgumentException("The list of outputs is a JSON array of ids.");
  std::vector<std::string> list;
  for (const auto& id : value) {
    if (!id.is_string()) throw Engine::ArgumentException("An output id is a string, not " + id.dump() + ".");
    list.push_back(id.get<std::string>());
  }
  return list;
}

val Bytes(const std::vector<std::uint8_t>& bytes) {
  return val::global("Uint8Array").new_(emscripten::typed_memory_view(bytes.size(), bytes.data()));
}

/// A loaded graph, as JavaScript holds it; `delete()` frees it and its textures.
class WebGraph {
 public:
  /// `file`: where the graph was loaded from in the module's file system, whose Resources folder
  /// beside it its nodes load from; empty for a graph loaded from text.
  WebGraph(KGraphHost host, std::filesystem::path file) : host_(std::move(host)), file_(std::move(file)) {}

  std::string Problems() const {
    return Guarded([&] { return Engine::Json::Value(Host::LoadProblems(host_)).dump(); });
  }
  std::string Warnings() const {
    return Guarded([&] { return Engine::Json::Value(host_.LoadWarnings()).dump(); });
  }
  std::string Store() const {
    return Guarded([&] { return KGraphFile::Store(host_.Graph()); });
  }

  val Resolution() const {
    const auto size = host_.Graph().BaseResolution();
    val result = val::array();
    result.call<void>("push", size.x, size.y);
    return result;
  }
  void SetResolution(int width, int height) {
    Guarded([&] {
      if (width < 1 || height < 1 || width > 4096 || height > 4096)
        throw Engine::ArgumentException("A resolution is 1 to 4096 on each side, not " +
                                        std::to_string(width) + " x " + std::to_string(height) + ".");
      host_.Graph().SetBaseResolution({width, height});
    });
  }
  bool HighPrecision() const { return host_.Graph().UseHighPrecision(); }
  void SetHighPrecision(bool value) { host_.Graph().SetUseHighPrecision(value); }

  /// The parameters the graph exposes (each described as its first bound field, named as
  /// exposed, with its current value), then every node's: its GUID, title and kind, and for each
  /// parameter its description (`kiln nodes --json`) with the current value.
  std::string Parameters() const {
    return Guarded([&] {
      Engine::Json::Value exposed = Engine::Json::Value::array();
      for (const KExposedParameter& p : KGraphTemplate::Parameters(host_.Graph())) {
        if (p.field.type.empty()) continue;
        Engine::Json::Value entry = ToJson(p.field);
        entry["name"] = p.stored.name;
        entry["value"] = KGraphTemplate::CurrentValue(host_.Graph(), p.stored.name);
        exposed.push_back(std::move(entry));
      }
      Engine::Json::Value nodes = Engine::Json::Value::array();
      for (const auto& node : host_.Graph().GraphData()->Nodes()) {
        Engine::Json::Value described = ToJson(DescribeNode(*node));
        const Engine::Json::Value values = CurrentValues(*node);
        Engine::Json::Value entry = {{"guid", node->GUID().ToString()},
                                     {"title", std::string(node->Descriptor().title)},
                                     {"typeName", std::string(node->TypeFullName())}};
        if (const auto* output = dynamic_cast<const KOutputNode*>(node.get()))
          entry["outputId"] = output->OutputId().value.value_or("");
        Engine::Json::Value parameters = Engine::Json::Value::array();
        for (auto parameter : described.value("parameters", Engine::Json::Value::array())) {
          const std::string name = parameter.value("name", "");
          if (values.contains(name)) parameter["value"] = values[name];
          parameters.push_back(std::move(parameter));
        }
        entry["parameters"] = std::move(parameters);
        nodes.push_back(std::move(entry));
      }
      return Engine::Json::Value{{"exposed", std::move(exposed)}, {"nodes", std::move(nodes)}}.dump();
    });
  }

  void SetParameter(const std::string& targetAndName, const std::string& json) {
    Guarded(
        [&] { Host::SetGraphParameter(host_.Graph(), targetAndName, ParseJson(json, "A parameter value")); });
  }

  std::string Outputs() const {
    return Guarded([&] {
      Engine::Json::Value ids = Engine::Json::Value::array();
      for (const auto& output : host_.Outputs()) ids.push_back(output->OutputId().value.value_or(""));
      return ids.dump();
    });
  }

  void Execute(const std::string& idsJson) {
    Guarded([&] {
      const auto outputs = Host::SelectOutputs(host_, Strings(idsJson));
      if (file_.empty())
        Engine::Resources::ClearGraphFile();
      else
        Engine::Resources::SetGraphFile(file_);
      Host::ExecuteOutputs(host_, outputs);
      Engine::EndOfFrame();
    });
  }

  /// The output's pixels, rows from the top: RGBA bytes (a Uint8ClampedArray for ImageData) or,
  /// with `asFloat`, RGBA floats. A Gray output comes as gray RGB, opaque.
  val Read(const std::string& id, bool asFloat) const {
    return Guarded([&] {
      const auto& output = One(id);
      Host::KPixelShape shape = Host::OutputShape(host_, *output, asFloat);
      shape.channels = 4;
      std::vector<std::byte> pixels(shape.Bytes());
      Host::ReadOutput(host_, *output, shape, pixels);
      val result = val::object();
      result.set("width", shape.width);
      result.set("height", shape.height);
      if (asFloat) {
        const auto* floats = reinterpret_cast<const float*>(pixels.data());
        result.set("data", val::global("Float32Array")
                               .new_(emscripten::typed_memory_view(pixels.size() / sizeof(float), floats)));
      } else {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
        result.set(
            "data",
            val::global("Uint8ClampedArray").new_(emscripten::typed_memory_view(pixels.size(), bytes)));
      }
      return result;
    });
  }

  /// The output as an 8-bit PNG file's bytes (gray for a Gray output), as `kiln render` writes it.
  val Png(const std::string& id) const {
    return Guarded([&] {
      const auto& output = One(id);
      const Host::KPixelShape shape = Host::OutputShape(host_, *output, false);
      Host::KPixelShape rgba = shape;
      rgba.channels = 4;
      std::vector<std::uint8_t> pixels(rgba.Bytes());
      Host::ReadOutput(host_, *output, rgba, std::as_writable_bytes(std::span(pixels)));
      // ReadOutput gives rows from the top; a view's first row is the picture's bottom.
      const std::size_t row = static_cast<std::size_t>(shape.width) * 4;
      std::vector<std::uint8_t> bottomFirst(pixels.size());
      for (int y = 0; y < shape.height; ++y)
        std::copy_n(pixels.begin() + y * row, row, bottomFirst.begin() + (shape.height - 1 - y) * row);
      Engine::ImageView view = Engine::ImageView::Of(shape.width, shape.height, std::span(bottomFirst));
      view.gray = shape.channels == 1;
      return Bytes(Engine::ImageConversion::EncodeToPNG(view));
    });
  }

  /// Gives an RGBA picture (bytes, rows from the top, as ImageData holds them) to the Load Texture
  /// nodes `name` stands for (`Host::SupplyTexture`), in place of the files they name, until
  /// another is given. Returns how many nodes it feeds.
  int SupplyImage(const std::string& name, int width, int height, const val& rgba) {
    return Guarded([&] {
      const auto bytes = emscripten::convertJSArrayToNumberVector<std::uint8_t>(rgba);
      const auto texture = Host::TextureFromPixels(width, height, 4, false,
                                                   std::as_bytes(std::span(bytes.data(), bytes.size())));
      return static_cast<int>(Host::SupplyTexture(host_.Graph(), name, texture).size());
    });
  }

  /// Writes the outputs into `folder` of the module's file system as `kiln render` does; returns
  /// the files written (JSON).
  std::string Save(const std::string& folder, const std::string& idsJson, const std::string& optionsJson) {
    return Guarded([&] {
      const auto outputs = Host::SelectOutputs(host_, Strings(idsJson));
      const auto given = ParseJson(optionsJson, "The save options");
      Host::KSaveOptions options;
      options.format = given.value("format", options.format);
      options.name = given.value("name", options.name);
      options.graph = given.value("graph", options.graph);
      if (given.contains("depth")) options.depth = given["depth"].get<std::string>();
      options.jpgQuality = given.value("jpgQuality", options.jpgQuality);
      options.pngLevel = given.value("pngLevel", options.pngLevel);
      Engine::Json::Value files = Engine::Json::Value::array();
      for (const auto& file : Host::SaveOutputs(host_, outputs, folder, options))
        files.push_back(file.string());
      return files.dump();
    });
  }

 private:
  std::shared_ptr<KOutputNode> One(const std::string& id) const {
    return Host::SelectOutputs(host_, {id}).front();
  }

  KGraphHost host_;
  std::filesystem::path file_;
};

WebGraph* LoadGraph(const std::string& text, const std::string& name, bool strict) {
  return Guarded([&] { return new WebGraph(Host::Parse(text, name, strict), {}); });
}

WebGraph* LoadGraphFile(const std::string& path, bool strict) {
  return Guarded([&] { return new WebGraph(Host::Load(path, strict), path); });
}

std::string Kinds() {
  return Guarded([] {
    Engine::Json::Value list = Engine::Json::Value::array();
    for (const KNodeKind& kind : KNodeLibrary::Entries()) {
      Engine::Json::Value entry = ToJson(DescribeNodeKind(kind));
      auto node = std::dynamic_pointer_cast<KAbstractTextureNode>(kind.factory(nullptr));
      entry["drawsOutput"] = node && node->GetMainOutputSlot() != nullptr;
      list.push_back(std::move(entry));
    }
    return list.dump();
  });
}

/// The small graph that shows what a kind does (`KNodeExample`: its documentation and golden test
/// picture), as .kiln text. `kind` as `KNodeLibrary::FindByName` takes it, or the stored type name.
std::string KindExample(const std::string& kind, int size, bool highPrecision) {
  return Guarded([&] {
    const KNodeKind* found = KNodeLibrary::FindByName(kind);
    for (const KNodeKind& entry : KNodeLibrary::Entries())
      if (entry.fullName == kind) found = &entry;
    if (!found) throw Engine::ArgumentException("There is no node kind '" + kind + "'.");
    KNodeExample example(*found, size, highPrecision);
    return KGraphFile::Store(*example.graph);
  });
}

/// An image file of the module's file system as RGBA bytes, rows from the top.
/// Rows of `samples` (bottom first, as the engine holds them) from the top, as a JavaScript
/// array of `type`.
template <class T>
val TopFirst(const std::vector<T>& samples, int width, int height, const char* type) {
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<T> topFirst(samples.size());
  for (int y = 0; y < height; ++y)
    std::copy_n(samples.begin() + y * row, row, topFirst.begin() + (height - 1 - y) * row);
  return val::global(type).new_(emscripten::typed_memory_view(topFirst.size(), topFirst.data()));
}

/// An image file of the module's file system as RGBA, rows from the top: bytes, or with
/// `asFloat` floats (16-bit PNG samples keep their precision).
val ReadImage(const std::string& path, bool asFloat) {
  return Guarded([&] {
    const auto depth = asFloat ? Engine::PixelDepth::Float32 : Engine::PixelDepth::UInt8;
    const Engine::Image image = Engine::ImageConversion::Decode(path, depth);
    val result = val::object();
    result.set("width", image.width);
    result.set("height", image.height);
    result.set("data", asFloat ? TopFirst(image.rgbaF, image.width, image.height, "Float32Array")
                               : TopFirst(image.rgba8, image.width, image.height, "Uint8ClampedArray"));
    return result;
  });
}

/// Waits until the GPU has done everything asked so far, for timing.
void Finish() {
  Guarded([] { Engine::GL::Finish(); });
}

std::string Renderer() {
  return Guarded([] {
    return std::string(Engine::GpuDevice::RendererString()) + " | " + Engine::GpuDevice::VersionString();
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(kiln) {
  KNodeLibrary::RegisterNodeKinds();
  emscripten::class_<WebGraph>("Graph")
      .function("problems", &WebGraph::Problems)
      .function("warnings", &WebGraph::Warnings)
      .function("store", &WebGraph::Store)
      .function("resolution", &WebGraph::Resolution)
      .function("setResolution", &WebGraph::SetResolution)
      .function("highPrecision", &WebGraph::HighPrecision)
      .function("setHighPrecision", &WebGraph::SetHighPrecision)
      .function("parameters", &WebGraph::Parameters)
      .function("setParameter", &WebGraph::SetParameter)
      .function("outputs", &WebGraph::Outputs)
      .function("execute", &WebGraph::Execute)
      .function("read", &WebGraph::Read)
      .function("png", &WebGraph::Png)
      .function("supplyImage", &WebGraph::SupplyImage)
      .function("save", &WebGraph::Save);
  emscripten::function("loadGraph", &LoadGraph, emscripten::allow_raw_pointers());
  emscripten::function("loadGraphFile", &LoadGraphFile, emscripten::allow_raw_pointers());
  emscripten::function("kinds", &Kinds);
  emscripten::function("kindExample", &KindExample);
  emscripten::function("readImage", &ReadImage);
  emscripten::function("renderer", &Renderer);
  emscripten::function("finish", &Finish);
  emscripten::function("takeError", &TakeError);
}
