// Each blend and channel kind executed at 2048 x 2048 RGBA8 against the same draws of the same
// shader passes issued with bare GL in the same process: what the node kit adds to a kind.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "BareGl.h"
#include "engine/Object.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/blend/KBlendNode.h"
#include "nodes/blend/KBlendSrcDstNode.h"
#include "nodes/channels/KAlphaMergeNode.h"
#include "nodes/channels/KAlphaSplitNode.h"
#include "nodes/channels/KChannelsShuffleNode.h"
#include "nodes/channels/KColorspaceConversionNode.h"
#include "nodes/channels/KRgbaMergeNode.h"
#include "nodes/channels/KRgbaSplitNode.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace {

using namespace Quorvel::Kiln;
using KilnBench::BareQuad;
using KilnBench::BareTexture;
using KilnBench::SavedGlState;

// Times the node kit against bare GL on the same shader passes and prints both costs with their
// ratio. A table pairs a function that builds each node with a handwritten list of draws meant to
// give the same picture; inputs and targets are named there by index. For each entry, a graph and
// a set of bare draws are built from identical texels, run once to warm up, and compared pixel by
// pixel on the main output. Only when they agree does the timed loop run, so a change to a node's
// defaults or shader passes must be mirrored in the table.
constexpr int kSize = 2048;
constexpr int kInputs = 3;

/// One bare draw: a pass of the kind's shader with its textures and uniforms, into a target.
struct BareDraw {
  // Index of the shader pass to link; each draw gets a program of its own, even when several draws
  // use the same shader.
  int pass = 0;
  /// Sampler name and what it reads: an input (0 to 2), or -1 - i for bare target i.
  std::vector<std::pair<std::string, int>> textures;
  /// Uniform name and value; `vec4` uniforms take all four, `float` ones the first.
  std::vector<std::pair<std::string, glm::vec4>> uniforms;
  // Index into KindBench::targets. It must differ from any target the draw samples, since GL
  // leaves reading a texture while rendering to it undefined.
  int target = 0;
  bool blend = false;
  // Read only when `blend` is set; the equation is then GL_FUNC_ADD.
  GLenum src = GL_ONE, dst = GL_ZERO, srcAlpha = GL_ONE, dstAlpha = GL_ZERO;
};

struct KindBench {
  const char* name;
  /// The node, linked to the three inputs, with its parameters set.
  std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&,
                                                      const std::vector<std::shared_ptr<KLoadTextureNode>>&)>
      build;
  /// The bare targets' formats, the first being the kind's main output.
  std::vector<GLenum> targets;
  // Issued in order, so a later draw can read what an earlier one wrote.
  std::vector<BareDraw> draws;
};

// The edge names its ends by node GUID and slot id. Builders call Add before Link, so both nodes
// are in the graph data by then.
void Link(KGraph& graph, const KAbstractTextureNode& from, const KAbstractTextureNode& to, const KSlot& in) {
  graph.GraphData()->AddEdge(
      std::make_shared<KEdge>(KSlotReference::Create(from.GUID(), from.GetMainOutputSlot()->Id()),
                              KSlotReference::Create(to.GUID(), in.Id())));
}

template <class T>
std::shared_ptr<T> Add(KGraph& graph) {
  auto node = std::make_shared<T>();
  graph.GraphData()->AddNode(node);
  return node;
}

using Inputs = std::vector<std::shared_ptr<KLoadTextureNode>>;

// Built once, on the first call, and kept for the life of the process. The registered benchmarks
// and BareKind hold references to the entries, so the vector must not change afterwards.
const std::vector<KindBench>& Kinds() {
  static const glm::vec4 none(0);
  static const std::vector<KindBench> kinds = {
      {"Blend/SoftLight/Premultiply",
       [](KGraph& g, const Inputs& in) {
         auto node = Add<KBlendNode>(g);
         Link(g, *in[0], *node, *node->backgroundSlot);
         Link(g, *in[1], *node, *node->foregroundSlot);
         Link(g, *in[2], *node, *node->maskSlot);
         node->SetColorBlendMode(KBlendNode::KBlendModeParameter(KBlendNode::KBlendMode::SoftLight));
         node->SetAlphaBlendMode(
             KBlendNode::KAlphaBlendModeParameter(KBlendNode::KAlphaBlendMode::Premultiply));
         // The bare draw repeats these three settings as plain numbers: pass 8, _Opacity 0.8 and
         // _AlphaMode 4. Change one side and the other has to follow, or the pixel check stops the
         // benchmark.
         node->SetOpacity(KFloatParameter(0.8f));
         return node;
       },
       {GL_RGBA8},
       {{8,
         {{"_Background", 0}, {"_Foreground", 1}, {"_Mask", 2}},
         {{"_Opacity", glm::vec4(0.8f)}, {"_AlphaMode", glm::vec4(4)}}}}},
      {"Blend/Normal/One",
       [](KGraph& g, const Inputs& in) {
         // No setter is called, so the node's defaults are measured; the bare draw assumes they
         // amount to pass 0, opacity 1 and alpha mode 0.
         auto node = Add<KBlendNode>(g);
         Link(g, *in[0], *node, *node->backgroundSlot);
         Link(g, *in[1], *node, *node->foregroundSlot);
         Link(g, *in[2], *node, *node->maskSlot);
         return node;
       },
       {GL_RGBA8},
       {{0,
         {{"_Background", 0}, {"_Foreground", 1}, {"_Mask", 2}},
         {{"_Opacity", glm::vec4(1)}, {"_AlphaMode", none}}}}},
      {"BlendSrcDst/AlphaOver",
       [](KGraph& g, const Inputs& in) {
         // The bare side first draws input 0 unblended, then input 1 over it with GL's blending.
         // With a source alpha of 0.25, colour becomes 0.25 * source + 0.75 * destination; alpha
         // is weighted the same way, so over an opaque background it ends at 0.25 * 0.25 + 0.75 =
         // 0.8125.
         auto node = Add<KBlendSrcDstNode>(g);
         Link(g, *in[0], *node, *node->backgroundSlot);
         Link(g, *in[1], *node, *node->foregroundSlot);
         return node;
       },
       {GL_RGBA8},
       {{0, {{"_MainTex", 0}}, {}},
        {1,
         {{"_MainTex", 1}},
         {},
         0,
         true,
         GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA,
         GL_SRC_ALPHA,
         GL_ONE_MINUS_SRC_ALPHA}}},
      {"BlendSrcDst/MultiplyInShader",
       [](KGraph& g, const Inputs& in) {
         auto node = Add<KBlendSrcDstNode>(g);
         Link(g, *in[0], *node, *node->backgroundSlot);
         Link(g, *in[1], *node, *node->foregroundSlot);
         // Here the bare side blends in the shader, which has to sample the background. The first
         // draw therefore writes target 1, and the second reads it as -2 (-1 - 1) while writing
         // target 0.
         node->SetColorOps(KBlendOpParameter(Engine::BlendOp::Multiply));
         node->SetAlphaOps(KBlendOpParameter(Engine::BlendOp::Multiply));
         return node;
       },
       {GL_RGBA8, GL_RGBA8},
       {{0, {{"_MainTex", 0}}, {}, 1},
        {2,
         {{"_MainTex", 1}, {"_Destination", -2}},
         {{"_SrcColor", glm::vec4(5)},
          {"_DstColor", glm::vec4(10)},
          {"_SrcAlpha", glm::vec4(5)},
          {"_DstAlpha", glm::vec4(10)},
          {"_ColorOps", glm::vec4(21)},
          {"_AlphaOps", glm::vec4(21)}}}}},
      {"AlphaMerge",
       [](KGraph& g, const Inputs& in) {
         auto node = Add<KAlphaMergeNode>(g);
         Link(g, *in[0], *node, *node->rgbSlot);
         Link(g, *in[1], *node, *node->alphaSlot);
         return node;
       },
       {GL_RGBA8},
       {{0, {{"_RgbTex", 0}, {"_AlphaTex", 1}}, {}}}},
      {"AlphaSplit",
       [](KGraph& g, const Inputs& in) {
         // Both outputs are drawn and timed, but the pixel check reads only target 0.
         auto node = Add<KAlphaSplitNode>(g);
         Link(g, *in[0], *node, *node->rgbaSlot);
         return node;
       },
       {GL_RGBA8, GL_R8},
       {{0, {{"_MainTex", 0}}, {}, 0}, {1, {{"_MainTex", 0}}, {}, 1}}},
      {"RGBAMerge",
       [](KGraph& g, const Inputs& in) {
         auto node = Add<KRgbaMergeNode>(g);
         Link(g, *in[0], *node, *node->redSlot);
         Link(g, *in[1], *node, *node->greenSlot);
         Link(g, *in[2], *node, *node->blueSlot);
         // There are four slots for three inputs, so alpha takes input 0 again; the bare draw
         // likewise binds that texture to units 0 and 3.
         Link(g, *in[0], *node, *node->alphaSlot);
         return node;
       },
       {GL_RGBA8},
       {{0, {{"_RedTex", 0}, {"_GreenTex", 1}, {"_BlueTex", 2}, {"_AlphaTex", 0}}, {}}}},
      {"RGBASplit",
       [](KGraph& g, const Inputs& in) {
         auto node = Add<KRgbaSplitNode>(g);
         Link(g, *in[0], *node, *node->rgbaSlot);
         return node;
       },
       {GL_R8, GL_R8, GL_R8, GL_R8},
       {{0, {{"_MainTex", 0}}, {}, 0},
        {1, {{"_MainTex", 0}}, {}, 1},
        {2, {{"_MainTex", 0}}, {}, 2},
        {3, {{"_MainTex", 0}}, {}, 3}}},
      {"ChannelsShuffle",
       [](KGraph& g, const Inputs& in) {
         using Source = KChannelsShuffleNode::KChannelSource;
         auto node = Add<KChannelsShuffleNode>(g);
         Link(g, *in[0], *node, *node->inputSlot0);
         Link(g, *in[1], *node, *node->inputSlot1);
         // Green keeps its default source. The bare vector lists red, green, blue and alpha as 7,
         // 1, 0, 5, which fits 4 * input + channel: A1 is 4 + 3 = 7, R0 is 0 and G1 is 4 + 1 = 5.
         node->SetOutputRedSource(KChannelsShuffleNode::KChannelSourceParameter(Source::A1));
         node->SetOutputBlueSource(KChannelsShuffleNode::KChannelSourceParameter(Source::R0));
         node->SetOutputAlphaSource(KChannelsShuffleNode::KChannelSourceParameter(Source::G1));
         return node;
       },
       {GL_RGBA8},
       {{0, {{"_Texture0", 0}, {"_Texture1", 1}}, {{"_ChannelSource", glm::vec4(7, 1, 0, 5)}}}}},
      {"ColorspaceConversion/GammaToLinear",
       [](KGraph& g, const Inputs& in) {
         auto node = Add<KColorspaceConversionNode>(g);
         Link(g, *in[0], *node, *node->inputSlot);
         return node;
       },
       {GL_RGBA8},
       {{0, {{"_MainTex", 0}}, {}}}},
  };
  return kinds;
}

/// An input picture: every channel a different ramp, alpha included, so that blends see varied alphas.
std::vector<std::uint8_t> InputTexels(int seed) {
  std::vector<std::uint8_t> texels(static_cast<std::size_t>(kSize) * kSize * 4);
  // For x = 10, y = 20 and seed 1 the four channels are 147, 137, 127 and 117. The mask wraps
  // larger sums, so 300 becomes 44. Alpha varies along x only, as its y factor is 0.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      for (int c = 0; c < 4; ++c)
        texels[(static_cast<std::size_t>(y) * kSize + x) * 4 + c] =
            static_cast<std::uint8_t>((x * (c + 1) + y * (3 - c) + seed * 77) & 255);
  return texels;
}

/// The kind's draws with bare GL: programs linked and uniforms located once.
class BareKind {
 public:
  // Keeps references to `kind` and `inputs`, so both must outlive this object.
  BareKind(const KindBench& kind, std::string_view shader,
           const std::vector<std::unique_ptr<BareTexture>>& inputs)
      : kind_(kind), inputs_(inputs) {
    const Engine::ShaderSource& source = Engine::Shader::Find(shader)->Source();
    SavedGlState saved;
    for (GLenum format : kind.targets) targets_.push_back(std::make_unique<BareTexture>(kSize, format));
    // Same order as the draws: Run pairs programs_[i] with draws[i].
    for (const BareDraw& draw : kind.draws)
      programs_.push_back(KilnBench::LinkProgram(source, draw.pass, {}));
  }
  ~BareKind() {
    for (GLuint program : programs_) glDeleteProgram(program);
  }

  void Run() const {
    SavedGlState saved;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, kSize, kSize);
    for (std::size_t i = 0; i < kind_.draws.size(); ++i) {
      const BareDraw& draw = kind_.draws[i];
      const GLuint program = programs_[i];
      // Nothing is cleared first: in each entry, the first draw into a target is unblended and
      // covers all of it, so no run depends on the one before.
      glBindFramebuffer(GL_FRAMEBUFFER, targets_[static_cast<std::size_t>(draw.target)]->framebuffer);
      if (draw.blend) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(draw.src, draw.dst, draw.srcAlpha, draw.dstAlpha);
        glBlendEquation(GL_FUNC_ADD);
      } else {
        glDisable(GL_BLEND);
      }
      glUseProgram(program);
      // The projection maps 0..1 to the full clip range, so the unit quad fills the viewport.
      // Looking up locations by name counts towards the bare time.
      glUniformMatrix4fv(glGetUniformLocation(program, "u_MatrixMVP"), 1, GL_FALSE, glm::value_ptr(ortho_));
      for (std::size_t unit = 0; unit < draw.textures.size(); ++unit) {
        const int from = draw.textures[unit].second;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        // Zero and up picks an input; below zero, -1 gives target 0 and -2 gives target 1.
        glBindTexture(GL_TEXTURE_2D, from >= 0 ? inputs_[static_cast<std::size_t>(from)]->texture
                                               : targets_[static_cast<std::size_t>(-1 - from)]->texture);
        glUniform1i(glGetUniformLocation(program, draw.textures[unit].first.c_str()),
                    static_cast<GLint>(unit));
      }
      for (const auto& [name, value] : draw.uniforms) {
        const GLint location = glGetUniformLocation(program, name.c_str());
        // GL rejects a glUniform call whose size does not match the declared type and leaves the
        // uniform unchanged, so another vec4 uniform in the table needs its name added here.
        if (name == "_ChannelSource")
          glUniform4fv(location, 1, glm::value_ptr(value));
        else
          glUniform1f(location, value.x);
      }
      quad_.Draw();
    }
    // SavedGlState does not record whether blending is on, so an entry that ends on a blended draw
    // would otherwise leave it enabled for the engine.
    glDisable(GL_BLEND);
  }

  const BareTexture& MainTarget() const { return *targets_.front(); }

 private:
  const KindBench& kind_;
  const std::vector<std::unique_ptr<BareTexture>>& inputs_;
  std::vector<std::unique_ptr<BareTexture>> targets_;
  std::vector<GLuint> programs_;
  BareQuad quad_;
  glm::mat4 ortho_ = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
};

/// The kind executed through its graph (only the node runs: its inputs are drawn and clean) and the
/// bare draws, alternating within each iteration so that the load of the machine weighs on both
/// alike. Each is finished before the other starts; the counters give the mean of each and their
/// ratio.
void KindVersusBareGl(benchmark::State& state, const KindBench& kind) {
  using Clock = std::chrono::steady_clock;
  // Must come first: the textures and programs made below need a GL context.
  Engine::GpuDevice::EnsureContext();
  KGraph graph;
  graph.SetBaseResolution({kSize, kSize});
  graph.SetUseHighPrecision(false);
  Inputs inputs;
  std::vector<std::unique_ptr<BareTexture>> bareInputs;
  for (int i = 0; i < kInputs; ++i) {
    // The same texels go to an engine texture for the graph and a GL texture for the bare draws,
    // so any difference in the results comes from the drawing.
    const auto texels = InputTexels(i);
    auto texture =
        std::make_shared<Engine::Texture2D>(kSize, kSize, Engine::TextureFormat::RGBA32, false, true);
    std::ranges::copy(texels, texture->Pixels8().begin());
    texture->Apply();
    auto load = Add<KLoadTextureNode>(graph);
    load->SetCustomTexture(texture);
    inputs.push_back(load);
    bareInputs.push_back(std::make_unique<BareTexture>(kSize, GL_RGBA8, texels.data()));
  }
  auto node = kind.build(graph, inputs);
  // Taking the shader name from the node makes both sides use the same source.
  BareKind bare(kind, node->Descriptor().shader, bareInputs);

  // The finish makes the measured time include the GPU's work; the end-of-frame work is timed as
  // part of the kind.
  auto runKind = [&] {
    graph.ExecuteAt(node->GUID());
    Engine::GL::Finish();
    Engine::EndOfFrame();
  };
  auto runBare = [&] {
    bare.Run();
    glFinish();
  };
  graph.Execute();  // compiles, uploads and fills the pool outside the timing
  Engine::GL::Finish();
  Engine::EndOfFrame();
  runBare();
  // Both must have drawn the same pixels, or the comparison means nothing.
  {
    auto pixels =
        std::make_shared<Engine::Texture2D>(kSize, kSize, Engine::TextureFormat::RGBAFloat, false, true);
    auto main = graph.GetMainRT(node->GUID());
    Engine::RenderTexture::SetActive(main);
    pixels->ReadPixels({0, 0, float(kSize), float(kSize)}, 0, 0);
    Engine::RenderTexture::SetActive(nullptr);
    const std::vector<float> bareMain = bare.MainTarget().Read();
    const auto ours = pixels->PixelsFloat();
    // A single-channel target holds only red, so the other three values read back are not
    // compared.
    const std::size_t channels = main->ChannelCount() == 1 ? 1 : 4;
    for (std::size_t i = 0; i < bareMain.size(); i += 4)
      for (std::size_t c = 0; c < channels; ++c)
        if (std::abs(ours[i + c] - bareMain[i + c]) > 1e-6f) {
          state.SkipWithError("the bare GL draws differ from the kind's");
          return;
        }
  }

  double kindTime = 0, bareTime = 0;
  bool kindFirst = true;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    kindFirst ? runKind() : runBare();
    const auto t1 = Clock::now();
    kindFirst ? runBare() : runKind();
    const auto t2 = Clock::now();
    const double first = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const double second = std::chrono::duration<double, std::milli>(t2 - t1).count();
    // In the first iteration the kind runs first and gets t1 - t0; in the second the bare draws
    // do, and the kind gets t2 - t1.
    kindTime += kindFirst ? first : second;
    bareTime += kindFirst ? second : first;
    kindFirst = !kindFirst;
  }
  const double n = static_cast<double>(state.iterations());
  // The benchmark's own time covers both sides together, so the separate means are reported as
  // counters.
  state.counters["kind_ms"] = kindTime / n;
  state.counters["bareGL_ms"] = bareTime / n;
  state.counters["ratio"] = kindTime / bareTime;
  graph.CleanUp();
  Engine::EndOfFrame();
}

// Runs during static initialisation, before main, because the entries come from a table. No GL is
// touched yet: the builders are only stored and get called when a benchmark runs.
[[maybe_unused]] const bool kRegistered = [] {
  for (const KindBench& kind : Kinds())
    benchmark::RegisterBenchmark((std::string("BM_KindVsBareGL/") + kind.name + "/2048").c_str(),
                                 [&kind](benchmark::State& state) { KindVersusBareGl(state, kind); })
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
