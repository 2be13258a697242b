// What a node's draw costs through the drawing kit and a material, against the same draw issued
// with bare GL in the same process; and what a warm execution of a small graph creates.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BareGl.h"
#include "engine/Object.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/tone/KInvertNode.h"
#include "rendering/KDrawing.h"

namespace {

using namespace Quorvel::Kiln;
using Engine::RenderTexture;
using Engine::RenderTextureFormat;

/// The two node shaders the comparison draws with; Output samples a texture the size of the target.
enum class Draw { SolidColor, Output };

const char* ShaderName(Draw draw) {
  return draw == Draw::SolidColor ? "Hidden/Kiln/SolidColor" : "Hidden/Kiln/Output";
}

std::shared_ptr<Engine::Texture2D> InputTexture(int size) {
  auto texture = std::make_shared<Engine::Texture2D>(size, size, Engine::TextureFormat::RGBA32, false, true);
  for (int y = 0; y < size; y += 7)
    for (int x = 0; x < size; x += 5)
      texture->SetPixel(x, y, Engine::Color(x % 256 / 255.0f, 0.5f, 0.25f, 1));
  texture->Apply();
  return texture;
}

/// The node's draw through `KDrawing` and a material, and the bare draw, alternating within each
/// iteration so that the load of the machine weighs on both alike. Each is finished before the
/// other starts; the counters give the mean of each and their ratio.
void KDrawingVersusBareGl(benchmark::State& state, Draw draw) {
  const int size = static_cast<int>(state.range(0));
  Engine::GpuDevice::EnsureContext();
  auto input = InputTexture(size);
  auto target = std::make_shared<RenderTexture>(size, size, 0, RenderTextureFormat::ARGB32,
                                                Engine::RenderTextureReadWrite::Linear);
  auto material = std::make_shared<Engine::Material>(Engine::Shader::Find(ShaderName(draw)));
  material->SetColor("_Color", Engine::Color(0.2f, 0.4f, 0.6f, 0.8f));
  material->SetTexture("_MainTex", input);
  KilnBench::BareGlDraw bare(ShaderName(draw), size);
  const GLuint bareInput =
      KilnBench::MakeGlTexture(GL_RGBA8, size, size, GL_RGBA, GL_UNSIGNED_BYTE, input->Pixels8().data());
  bare.SetVector("_Color", {0.2f, 0.4f, 0.6f, 0.8f});
  bare.SetTexture("_MainTex", bareInput);
  auto drawKDrawing = [&] {
    KDrawing::DrawFullQuad(target, *material, 0);
    Engine::GL::Finish();
  };
  auto drawBare = [&] {
    bare.Run();
    glFinish();
  };
  drawKDrawing();  // compiles and uploads outside the timing
  drawBare();
  // Both must have drawn the same pixels, or the comparison means nothing.
  {
    auto pixels =
        std::make_shared<Engine::Texture2D>(size, size, Engine::TextureFormat::RGBAFloat, false, true);
    KDrawing::CopyFromRT(*pixels, target);
    const std::vector<float> barePixels = bare.Pixels();
    for (std::size_t i = 0; i < barePixels.size(); ++i) {
      if (std::abs(pixels->PixelsFloat()[i] - barePixels[i]) > 1e-6f) {
        state.SkipWithError("the bare GL draw differs from the KDrawing draw");
        glDeleteTextures(1, &bareInput);
        return;
      }
    }
  }

  const auto [kdrawing, bareGl] = KilnBench::AlternateTimes(state, drawKDrawing, drawBare);
  state.counters["KDrawing_us"] = kdrawing;
  state.counters["bareGL_us"] = bareGl;
  state.counters["ratio"] = kdrawing / bareGl;
  glDeleteTextures(1, &bareInput);
}

void BM_SolidColor_KDrawingVsBareGL(benchmark::State& state) {
  KDrawingVersusBareGl(state, Draw::SolidColor);
}
void BM_Output_KDrawingVsBareGL(benchmark::State& state) { KDrawingVersusBareGl(state, Draw::Output); }
BENCHMARK(BM_SolidColor_KDrawingVsBareGL)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Output_KDrawingVsBareGL)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMicrosecond);

/// Solid Color into Invert into Output, executed once before timing: every later execution finds
/// its targets in the pool and its programs compiled.
void BM_WarmExecute_SolidInvertOutput(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  KGraph graph;
  graph.SetBaseResolution({size, size});
  graph.SetUseHighPrecision(state.range(1) != 0);
  auto solid = std::make_shared<KSolidColorNode>();
  auto invert = std::make_shared<KInvertNode>();
  auto output = std::make_shared<KOutputNode>();
  for (const auto& node :
       {std::shared_ptr<KAbstractTextureNode>(solid), std::shared_ptr<KAbstractTextureNode>(invert),
        std::shared_ptr<KAbstractTextureNode>(output)})
    graph.GraphData()->AddNode(node);
  graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(solid->GUID(), 0),
                                                     KSlotReference::Create(invert->GUID(), 0)));
  graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(invert->GUID(), 1),
                                                     KSlotReference::Create(output->GUID(), 0)));
  graph.Execute();
  Engine::GL::Finish();
  Engine::EndOfFrame();
  const int textures = Engine::Texture::LiveGpuTextureCount();
  const int programs = Engine::Shader::CompiledProgramCount();
  for (auto _ : state) {
    graph.Execute();
    Engine::GL::Finish();
    Engine::EndOfFrame();
  }
  state.counters["textures created"] = Engine::Texture::LiveGpuTextureCount() - textures;
  state.counters["programs compiled"] = Engine::Shader::CompiledProgramCount() - programs;
  graph.CleanUp();
  Engine::EndOfFrame();
}
BENCHMARK(BM_WarmExecute_SolidInvertOutput)
    ->Args({512, 0})
    ->Args({512, 1})
    ->Args({2048, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
