// The per-pixel tone kinds, Curve and Levels at 2048 x 2048 RGBA8: a whole execution of the node
// (`ExecuteAt`, its upstream served from the pool, Curve's lookup textures made and destroyed)
// against a bare GL draw of the same fragment shader with the same uniforms; and Invert, Levels
// and Curve against OpenCV's CPU operations on the same picture, where OpenCV is installed.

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
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/adjust/KCurveNode.h"
#include "nodes/adjust/KLevelsNode.h"
#include "nodes/sources/KLoadTextureNode.h"
#include "nodes/tone/KClampNode.h"
#include "nodes/tone/KContrastBrightnessNode.h"
#include "nodes/tone/KGrayscaleNode.h"
#include "nodes/tone/KHslNode.h"
#include "nodes/tone/KInvertNode.h"
#include "nodes/tone/KPowNode.h"
#include "nodes/tone/KStepNode.h"
#include "nodes/tone/KThresholdNode.h"
#include "rendering/KDrawing.h"

#ifdef KILN_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using namespace Quorvel::Kiln;
using Engine::AnimationCurve;

constexpr int kSize = 2048;

/// A node of a kind with parameters away from their defaults, and the uniforms its material
/// carries, which the bare draw copies from it.
struct ToneKind {
  std::function<std::shared_ptr<KShaderNode>()> make;
  std::vector<std::string> floats;
  std::vector<std::string> vectors;
  std::vector<std::string> lookups;
};

template <class T>
std::function<std::shared_ptr<KShaderNode>()> Make(std::function<void(T&)> set = {}) {
  return [set] {
    auto node = std::make_shared<T>();
    if (set) set(*node);
    return node;
  };
}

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

ToneKind KindOf(const std::string& name) {
  const std::vector<std::string> levels = {"_InLuminance", "_OutLuminance", "_InRed",  "_OutRed",
                                           "_InGreen",     "_OutGreen",     "_InBlue", "_OutBlue",
                                           "_InAlpha",     "_OutAlpha"};
  if (name == "Invert") return {Make<KInvertNode>()};
  if (name == "Grayscale") return {Make<KGrayscaleNode>()};
  if (name == "Pow") return {Make<KPowNode>([](KPowNode& n) { n.SetPower(2.2f); }), {"_Power"}};
  if (name == "Step") return {Make<KStepNode>([](KStepNode& n) { n.SetStep(KIntParameter(6)); }), {"_Step"}};
  if (name == "Clamp")
    return {Make<KClampNode>([](KClampNode& n) {
              n.SetMin(KFloatParameter(0.2f));
              n.SetMax(KFloatParameter(0.7f));
              n.SetApplyToAlpha(KBoolParameter(true));
            }),
            {"_Min", "_Max", "_ApplyToAlpha"}};
  if (name == "Threshold")
    return {Make<KThresholdNode>([](KThresholdNode& n) { n.SetThresholdLow(KFloatParameter(0.3f)); }),
            {"_ThresholdLow", "_ThresholdHigh", "_Mode"}};
  if (name == "ContrastBrightness")
    return {Make<KContrastBrightnessNode>([](KContrastBrightnessNode& n) {
              n.SetContrast(KFloatParameter(0.4f));
              n.SetBrightness(KFloatParameter(-0.2f));
            }),
            {"_Contrast", "_Brightness"}};
  if (name == "HSL")
    return {Make<KHslNode>([](KHslNode& n) {
              n.SetHue(KIntParameter(60));
              n.SetSaturation(KIntParameter(-30));
              n.SetLightness(KIntParameter(20));
            }),
            {"_Hue", "_Saturation", "_Lightness"}};
  if (name == "Levels") return {Make<KLevelsNode>(SetLevels), {}, levels};
  if (name == "Curve")
    return {Make<KCurveNode>(SetCurves), {}, {}, {"_CurveRGB", "_CurveR", "_CurveG", "_CurveB", "_CurveA"}};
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
  explicit ToneGraph(const ToneKind& kind) : input(InputPicture()), node(kind.make()) {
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

/// The bare draw of the node's shader with the uniforms of its material after the warm-up
/// execution, and textures of its own holding the same pixels.
class BareTone {
 public:
  BareTone(const ToneKind& kind, ToneGraph& tone)
      : draw_(std::string(tone.node->Descriptor().shader), kSize,
              tone.node->GetMainOutputSlot()->DataType() == KSlotDataType::Gray ? GL_R8 : GL_RGBA8) {
    const Engine::Material& material = *tone.node->GetMaterial();
    textures_.push_back(KilnBench::MakeGlTexture(GL_RGBA8, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE,
                                                 tone.input->Pixels8().data()));
    draw_.SetTexture("_MainTex", textures_.back());
    for (const std::string& name : kind.floats) draw_.SetFloat(name, material.GetFloat(name));
    for (const std::string& name : kind.vectors) draw_.SetVector(name, material.GetVector(name));
    // Curve's lookups live until the frame ends; the bare draw keeps copies.
    for (const std::string& name : kind.lookups) {
      auto lookup = std::dynamic_pointer_cast<Engine::Texture2D>(material.GetTexture(name));
      textures_.push_back(KilnBench::MakeGlTexture(GL_RGBA32F, lookup->Width(), 1, GL_RGBA, GL_FLOAT,
                                                   lookup->PixelsFloat().data()));
      draw_.SetTexture(name, textures_.back());
    }
  }
  ~BareTone() { glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data()); }

  void Run() const {
    draw_.Run();
    glFinish();
  }
  std::vector<float> Pixels() const { return draw_.Pixels(); }

 private:
  KilnBench::BareGlDraw draw_;
  std::vector<GLuint> textures_;
};

void BM_ToneKindVsBareGL(benchmark::State& state, const std::string& name) {
  const ToneKind kind = KindOf(name);
  ToneGraph tone(kind);
  BareTone bare(kind, tone);
  Engine::EndOfFrame();
  bare.Run();
  // Both must have drawn the same pixels, or the comparison means nothing.
  const std::vector<float> engine = tone.Pixels(), bareGl = bare.Pixels();
  for (std::size_t i = 0; i < engine.size(); ++i)
    if (std::abs(engine[i] - bareGl[i]) > 1e-6f) {
      state.SkipWithError(("the bare GL draw differs from the node at sample " + std::to_string(i) + ": " +
                           std::to_string(engine[i]) + " " + std::to_string(bareGl[i]))
                              .c_str());
      return;
    }
  const auto [node, bareTime] = KilnBench::AlternateTimes(
      state, [&] { tone.Run(); }, [&] { bare.Run(); });
  state.counters["node_us"] = node;
  state.counters["bareGL_us"] = bareTime;
  state.counters["ratio"] = node / bareTime;
}

#define KILN_TONE_BENCH(kind)                                      \
  BENCHMARK_CAPTURE(BM_ToneKindVsBareGL, kind, std::string(#kind)) \
      ->Unit(benchmark::kMillisecond)                              \
      ->UseRealTime()
KILN_TONE_BENCH(Invert);
KILN_TONE_BENCH(Grayscale);
KILN_TONE_BENCH(Pow);
KILN_TONE_BENCH(Step);
KILN_TONE_BENCH(Clamp);
KILN_TONE_BENCH(Threshold);
KILN_TONE_BENCH(ContrastBrightness);
KILN_TONE_BENCH(HSL);
KILN_TONE_BENCH(Curve);
KILN_TONE_BENCH(Levels);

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
  ToneGraph tone(KindOf(name));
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
