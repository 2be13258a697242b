// The 3D preview: one picture of the sphere at the highest tessellation, a turntable of 36 frames
// into an animated WebP, the viewer's frame at 1280 x 720 (bare and with a full material), and
// reloading a 20-node graph as the viewer does when its file is saved.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "PreviewSession.h"
#include "engine/ImageCodecs.h"
#include "engine/Object.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/RenderTexture.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/KOutputMaps.h"
#include "rendering/KPremitives.h"
#include "rendering/KPreviewRenderer.h"
#include "rendering/KView3DEnvironmentSettings.h"

namespace {

namespace fs = std::filesystem;
using Quorvel::Kiln::KPremitives;
using Quorvel::Kiln::KPreviewRenderer;
using Quorvel::Kiln::KView3DEnvironmentSettings;

std::shared_ptr<Engine::RenderTexture> Target(int width, int height) {
  return std::make_shared<Engine::RenderTexture>(width, height, 0, Engine::RenderTextureFormat::ARGB32,
                                                 Engine::RenderTextureReadWrite::sRGB);
}

/// What `kiln preview` does per picture once warm: draw, then read the pixels back.
void BM_PreviewSphereTessellation64(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  KView3DEnvironmentSettings settings;
  settings.SetMeshType(KPremitives::KMeshType::Sphere);
  settings.SetTessellationLevel(64);
  Quorvel::Kiln::KGraph graph;
  KPreviewRenderer renderer;
  const auto mesh = settings.GetMesh();
  const auto target = Target(side, side);
  renderer.Render(settings, OutputMapsOf(graph), mesh, target, {side, side});  // compiles and subdivides
  for (auto _ : state) {
    renderer.Render(settings, OutputMapsOf(graph), mesh, target, {side, side});
    benchmark::DoNotOptimize(Quorvel::Kiln::ReadPixels8(target));
  }
  Engine::Object::DestroyImmediate(target);
}
BENCHMARK(BM_PreviewSphereTessellation64)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

/// `kiln preview --turntable 36 --size 512 -o FILE.webp` once warm: 36 pictures round the sphere,
/// read back and encoded as one animated WebP.
void BM_PreviewTurntable36(benchmark::State& state) {
  KView3DEnvironmentSettings settings;
  settings.SetMeshType(KPremitives::KMeshType::Sphere);
  Quorvel::Kiln::KGraph graph;
  KPreviewRenderer renderer;
  const auto mesh = settings.GetMesh();
  const auto target = Target(512, 512);
  renderer.Render(settings, OutputMapsOf(graph), mesh, target, {512, 512});
  for (auto _ : state) {
    std::vector<std::vector<std::uint8_t>> frames;
    for (int frame = 0; frame < 36; ++frame) {
      settings.SetCameraAngle({30, 10.0f * frame, 0});
      renderer.Render(settings, OutputMapsOf(graph), mesh, target, {512, 512});
      frames.push_back(Quorvel::Kiln::ReadPixels8(target));
    }
    std::vector<Engine::ImageView> views;
    for (const auto& pixels : frames) views.push_back(Engine::ImageView::Of(512, 512, pixels));
    benchmark::DoNotOptimize(Engine::ImageConversion::EncodeToAnimatedWebP(views, 110));
  }
  Engine::Object::DestroyImmediate(target);
}
BENCHMARK(BM_PreviewTurntable36)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// The viewer's frame at its default size and settings, drawn into a target of the window's size.
void BM_PreviewViewerFrame(benchmark::State& state) {
  KView3DEnvironmentSettings settings;
  settings.SetMeshType(KPremitives::KMeshType::Sphere);
  Quorvel::Kiln::KGraph graph;
  KPreviewRenderer renderer;
  const auto mesh = settings.GetMesh();
  const auto target = Target(1280, 720);
  renderer.Render(settings, OutputMapsOf(graph), mesh, target, {1280, 720});
  for (auto _ : state) {
    settings.RotateCamera({1, 0});
    renderer.Render(settings, OutputMapsOf(graph), mesh, target, {1280, 720});
    Engine::GL::Finish();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  Engine::Object::DestroyImmediate(target);
}
BENCHMARK(BM_PreviewViewerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The viewer's frame of a full metallic-roughness material (every map bound, height displacing),
/// as an artist sees one.
void BM_PreviewViewerFrameRustyMetal(benchmark::State& state) {
  Quorvel::Kiln::Cli::PreviewOptions options;
  options.mesh = "sphere";
  Quorvel::Kiln::Cli::PreviewSession session(options);
  session.Load(fs::path(KILN_SOURCE_DIR) / "examples/rusty-metal.kiln");
  const auto target = Target(1280, 720);
  session.Render(target, {1280, 720});
  for (auto _ : state) {
    session.Settings().RotateCamera({1, 0});
    session.Render(target, {1280, 720});
    Engine::GL::Finish();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  Engine::Object::DestroyImmediate(target);
}
BENCHMARK(BM_PreviewViewerFrameRustyMetal)->Unit(benchmark::kMillisecond)->UseRealTime();

/// A stored graph of 20 nodes: a Solid Color, 18 Inverts in a chain, an Output of usage Albedo.
std::string TwentyNodeGraph() {
  std::string nodes, edges;
  auto guid = [](int i) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", i);
    return std::string(text);
  };
  auto node = [&](const std::string& type, int i, const std::string& fields) {
    if (!nodes.empty()) nodes += ",";
    nodes += R"({\"typeInfo\":{\"fullName\":\"Quorvel.Kiln.)" + type +
             R"(\"},\"jsonData\":\"{\\\"guidString\\\":\\\")" + guid(i) + R"(\\\")" + fields + R"(}\"})";
  };
  auto edge = [&](int from, int to) {
    if (!edges.empty()) edges += ",";
    edges +=
        R"({\"typeInfo\":{\"fullName\":\"Quorvel.Kiln.KEdge\"},\"jsonData\":\"{\\\"guidSerialized\\\":\\\")" +
        guid(100 + to) + R"(\\\",\\\"outputSlot\\\":{\\\"nodeGuidSerialized\\\":\\\")" + guid(from) +
        R"(\\\",\\\"slotId\\\":)" + (from == 0 ? "0" : "1") +
        R"(},\\\"inputSlot\\\":{\\\"nodeGuidSerialized\\\":\\\")" + guid(to) +
        R"(\\\",\\\"slotId\\\":0}}\"})";
  };
  node("KSolidColorNode", 0,
       R"(,\\\"color\\\":{\\\"value\\\":{\\\"r\\\":0.8,\\\"g\\\":0.4,\\\"b\\\":0.2,\\\"a\\\":1.0}})");
  for (int i = 1; i <= 18; ++i) {
    node("KInvertNode", i, "");
    edge(i - 1, i);
  }
  node("KOutputNode", 19,
       R"(,\\\"outputId\\\":{\\\"value\\\":\\\"albedo\\\"},\\\"usage\\\":{\\\"value\\\":1})");
  edge(18, 19);
  return R"({"graphDataSerialized":{"typeInfo":{"fullName":"Quorvel.Kiln.KGraphData"},"jsonData":"{\"nodesSerialized\":[)" +
         nodes + R"(],\"edgesSerialized\":[)" + edges +
         R"(]}"},"baseResolution":{"x":512,"y":512},"useHighPrecision":false})";
}

/// Loading, executing and drawing a saved graph, as the viewer does when the file changes.
void BM_PreviewReload20Nodes(benchmark::State& state) {
  const fs::path file = fs::temp_directory_path() / "kiln-bench-reload-20.kiln";
  std::ofstream(file) << TwentyNodeGraph();
  Quorvel::Kiln::Cli::PreviewOptions options;
  options.mesh = "sphere";
  Quorvel::Kiln::Cli::PreviewSession session(options);
  const auto target = Target(1280, 720);
  session.Load(file);
  if (!session.Graph() || session.Graph()->GraphData()->Nodes().size() != 20)
    state.SkipWithError("graph did not load");
  session.Render(target, {1280, 720});
  for (auto _ : state) {
    session.Load(file);
    session.Render(target, {1280, 720});
    Engine::GL::Finish();
  }
  Engine::Object::DestroyImmediate(target);
  fs::remove(file);
}
BENCHMARK(BM_PreviewReload20Nodes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
