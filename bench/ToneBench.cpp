// Tone kinds at 2048 x 2048 RGBA8 against the least that does their work: Invert against a
// hand-written GL draw of one texel fetch under the pixel (the floor of a per-pixel node whose
// input has the target's size), and Invert, Levels and Curve against OpenCV's CPU operations on
// the same picture, where OpenCV is installed. A whole execution of the node each time
// (`ExecuteAt`, its upstream served from the pool, Curve's lookup textures made and destroyed).
// bench/KindBench.cpp compares every kind with a bare replay of its own draws.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BareGl.h"
#include "engine/AnimationCurve.h"
#include "engine/Object.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/adjust/KCurveNode.h"
#include "nodes/adjust/KLevelsNode.h"
#include "nodes/sources/KLoadTextureNode.h"
#include "nodes/tone/KInvertNode.h"
#include "rendering/KDrawing.h"

#ifdef KILN_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using namespace Quorvel::Kiln;
using Engine::AnimationCurve;

constexpr int kSize = 2048;

const KLevelsNode::KLevelsControl kLevels{0.1f, 0.4f, 0.9f, 0.05f, 0.95f};

void SetLevels(KLevelsNode& n) {
  n.LuminanceControl().value = kLevels;
  n.RedControl().value.outHigh = 0.8f;
}

const AnimationCurve& RgbCurve() {
  static const AnimationCurve curve = AnimationCurve::EaseInOut(0, 0.1f, 1, 0.9f);
  return curve;
}

void SetCurves(KCurveNode& n) {
  n.SetCurveRGB(KCurveParameter(RgbCurve()));
  n.SetCurveR(KCurveParameter(AnimationCurve::Linear(0, 0.2f, 1, 1)));
}

/// A node of the kind with parameters away from their defaults.
std::shared_ptr<KShaderNode> MakeKind(const std::string& name) {
  if (name == "Invert") return std::make_shared<KInvertNode>();
  if (name == "Levels") {
    auto levels = std::make_shared<KLevelsNode>();
    SetLevels(*levels);
    return levels;
  }
  if (name == "Curve") {
    auto curve = std::make_shared<KCurveNode>();
    SetCurves(*curve);
    return curve;
  }
  throw std::invalid_argument(name);
}

/// 2048 x 2048 RGBA8 with every channel varying, so that branches of the shaders are all taken.
std::shared_ptr<Engine::Texture2D> InputPicture() {
  Engine::GpuDevice::EnsureContext();
  auto texture =
      std::make_shared<Engine::Texture2D>(kSize, kSize, Engine::TextureFormat::RGBA32, false, true);
  auto pixels = texture->Pixels8();
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kSize + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / (kSize - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (kSize - 1));
      p[2] = static_cast<std::uint8_t>((x ^ y) & 255);
      p[3] = static_cast<std::uint8_t>(255 - (x + y) / 17 % 256);
    }
  texture->Apply(false);
  return texture;
}

/// The input picture loaded by a Load Texture node and fed to a node of the kind; the first
/// execution (compiling, pool targets) is done.
class ToneGraph {
 public:
  explicit ToneGraph(const std::string& kind) : input(InputPicture()), node(MakeKind(kind)) {
    graph.SetBaseResolution({kSize, kSize});
    graph.SetUseHighPrecision(false);  // RGBA8 targets
    auto load = std::make_shared<KLoadTextureNode>();
    load->SetCustomTexture(input);
    graph.GraphData()->AddNode(load);
    graph.GraphData()->AddNode(node);
    graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(load->GUID(), 0),
                                                       KSlotReference::Create(node->GUID(), 0)));
    graph.Execute();
    Engine::GL::Finish();
  }
  ~ToneGraph() {
    graph.CleanUp();
    Engine::EndOfFrame();
  }

  /// One execution of the node alone, finished, its temporaries destroyed as a host's frame ends.
  void Run() {
    graph.ExecuteAt(node->GUID());
    Engine::GL::Finish();
    Engine::EndOfFrame();
  }

  std::vector<float> Pixels() {
    auto target = graph.GetMainRT(node->GUID());
    Engine::Texture2D pixels(kSize, kSize, Engine::TextureFormat::RGBAFloat, false, true);
    KDrawing::CopyFromRT(pixels, target);
    return {pixels.PixelsFloat().begin(), pixels.PixelsFloat().end()};
  }

  KGraph graph;
  std::shared_ptr<Engine::Texture2D> input;
  std::shared_ptr<KShaderNode> node;
};

/// Both must have drawn the same pixels, or the comparison means nothing.
bool SamePixels(benchmark::State& state, const std::vector<float>& engine, const std::vector<float>& bareGl) {
  for (std::size_t i = 0; i < engine.size(); ++i)
    if (std::abs(engine[i] - bareGl[i]) > 1e-6f) {
      state.SkipWithError(("the bare GL draw differs from the node at sample " + std::to_string(i) + ": " +
                           std::to_string(engine[i]) + " " + std::to_string(bareGl[i]))
                              .c_str());
      return false;
    }
  return true;
}

/// Invert's execution against the least a GL program can do for it: one texel fetch under the
/// pixel and the arithmetic, written by hand. This is the floor for a per-pixel node whose input
/// has the target's size.
void BM_Invert_VsBareTexelFetch(benchmark::State& state) {
  ToneGraph tone("Invert");
  const Engine::ShaderSource source = Engine::ShaderSource::Parse("Bench/InvertFetch", R"(
uniform sampler2D _MainTex;
out vec4 fragColor;
#fragment
void main() {
  vec4 c = texelFetch(_MainTex, ivec2(gl_FragCoord.xy), 0);
  fragColor = vec4(vec3(1.0) - c.rgb, c.a);
}
)");
  KilnBench::BareGlDraw bare(source, kSize);
  const GLuint input = KilnBench::MakeGlTexture(GL_RGBA8, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE,
                                                tone.input->Pixels8().data());
  bare.SetTexture("_MainTex", input);
  Engine::EndOfFrame();
  bare.Run();
  if (!SamePixels(state, tone.Pixels(), bare.Pixels())) return;
  const auto [node, bareTime] = KilnBench::AlternateTimes(
      state, [&] { tone.Run(); },
      [&] {
        bare.Run();
        glFinish();
      });
  glDeleteTextures(1, &input);
  state.counters["node_us"] = node;
  state.counters["bareGL_us"] = bareTime;
  state.counters["ratio"] = node / bareTime;
}
BENCHMARK(BM_Invert_VsBareTexelFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef KILN_BENCH_OPENCV

/// The same adjustment as a 256-entry table of four channels, built once: OpenCV's way of
/// applying a fixed per-channel mapping to 8-bit pixels.
cv::Mat Table(const std::function<float(float, int)>& map) {
  cv::Mat table(1, 256, CV_8UC4);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 4; ++c)
      table.at<cv::Vec4b>(0, i)[c] =
          cv::saturate_cast<std::uint8_t>(std::round(std::clamp(map(i / 255.0f, c), 0.0f, 1.0f) * 255));
  return table;
}

float Level(float v, const KLevelsNode::KLevelsControl& control) {
  const Engine::Vector4 in = control.In();
  const float t = std::clamp((v - in.x) / (in.z - in.x), 0.0f, 1.0f);
  const float m = (in.y - in.x) / (in.z - in.x);
  return control.outLow + (control.outHigh - control.outLow) * std::pow(t, std::log(0.5f) / std::log(m));
}

/// The node's execution against `cpu` on the same 2048 x 2048 RGBA8 picture.
void NodeVersusOpenCv(benchmark::State& state, const std::string& name,
                      const std::function<void(cv::Mat&, cv::Mat&)>& cpu) {
  ToneGraph tone(name);
  Engine::EndOfFrame();
  cv::Mat source(kSize, kSize, CV_8UC4, tone.input->Pixels8().data());
  cv::Mat result;
  cpu(source, result);
  const auto [node, opencv] = KilnBench::AlternateTimes(
      state, [&] { tone.Run(); }, [&] { cpu(source, result); });
  state.counters["node_us"] = node;
  state.counters["opencv_us"] = opencv;
  state.counters["ratio"] = node / opencv;
  state.counters["opencv_threads"] = cv::getNumThreads();
}

void BM_Invert_VsOpenCvLut(benchmark::State& state) {
  const cv::Mat table = Table([](float v, int c) { return c == 3 ? v : 1 - v; });
  NodeVersusOpenCv(state, "Invert", [&](cv::Mat& in, cv::Mat& out) { cv::LUT(in, table, out); });
}
// convertTo inverts alpha too; it is the cheapest whole-picture form OpenCV has.
void BM_Invert_VsOpenCvConvertTo(benchmark::State& state) {
  NodeVersusOpenCv(state, "Invert", [](cv::Mat& in, cv::Mat& out) { in.convertTo(out, CV_8U, -1.0, 255.0); });
}
void BM_Levels_VsOpenCvLut(benchmark::State& state) {
  KLevelsNode::KLevelsControl red;
  red.outHigh = 0.8f;
  const KLevelsNode::KLevelsControl identity;
  const cv::Mat table = Table([&](float v, int c) {
    if (c == 3) return v;
    const float luminance = Level(v, kLevels);
    return c == 0 ? Level(luminance, red) : Level(luminance, identity);
  });
  NodeVersusOpenCv(state, "Levels", [&](cv::Mat& in, cv::Mat& out) { cv::LUT(in, table, out); });
}
void BM_Curve_VsOpenCvLut(benchmark::State& state) {
  const AnimationCurve red = AnimationCurve::Linear(0, 0.2f, 1, 1);
  const cv::Mat table = Table([&](float v, int c) {
    if (c == 3) return v;
    const float rgb = RgbCurve().Evaluate(v);
    return c == 0 ? red.Evaluate(rgb) : rgb;
  });
  NodeVersusOpenCv(state, "Curve", [&](cv::Mat& in, cv::Mat& out) { cv::LUT(in, table, out); });
}
BENCHMARK(BM_Invert_VsOpenCvLut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Invert_VsOpenCvConvertTo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Levels_VsOpenCvLut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curve_VsOpenCvLut)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

}  // namespace
