// Gaussian Blur and Blur at 2048 x 2048 against OpenCV's GaussianBlur and blur on the same picture,
// one after the other in the same run; the counters give the mean of each and their ratio. OpenCV's part is
// built when its imgproc headers are installed (Debian's libopencv-imgproc-dev); OpenCV cannot wrap around
// the edges in these filters, so it reflects, which costs the same. copy_ms is the floor of one draw
// in the same run: the input copied texel for texel into a target of its format.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "engine/Object.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/Graphics.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/blur/KBlurNode.h"
#include "nodes/blur/KGaussianBlurNode.h"
#include "nodes/sources/KLoadTextureNode.h"

#ifdef KILN_BENCH_OPENCV_IMGPROC
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Quorvel::Kiln;
using Clock = std::chrono::steady_clock;

constexpr int kSize = 2048;

/// Noise in every channel, 8-bit or float.
std::shared_ptr<Engine::Texture2D> Noise(bool high) {
  auto texture = std::make_shared<Engine::Texture2D>(
      kSize, kSize, high ? Engine::TextureFormat::RGBAFloat : Engine::TextureFormat::RGBA32, false, true);
  std::mt19937 random(3);
  if (high)
    for (float& v : texture->PixelsFloat()) v = static_cast<float>(random() % 256) / 255;
  else
    for (auto& v : texture->Pixels8()) v = static_cast<std::uint8_t>(random());
  texture->Apply();
  return texture;
}

/// A warm graph of the noise through one blur node, executed from the blur on each call.
template <class Node>
class BlurGraph {
 public:
  BlurGraph(const std::shared_ptr<Engine::Texture2D>& input, int radius, bool high) {
    graph_.SetBaseResolution({kSize, kSize});
    graph_.SetUseHighPrecision(high);
    auto source = std::make_shared<KLoadTextureNode>();
    source->SetCustomTexture(input);
    node_ = std::make_shared<Node>();
    node_->SetRadius(KIntParameter(radius));
    graph_.GraphData()->AddNode(source);
    graph_.GraphData()->AddNode(node_);
    graph_.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(source->GUID(), 0),
                                                        KSlotReference::Create(node_->GUID(), 0)));
    graph_.Execute();
    Run();
  }
  ~BlurGraph() {
    graph_.CleanUp();
    Engine::EndOfFrame();
  }
  void Run() {
    graph_.ExecuteAt(node_->GUID());
    Engine::GL::Finish();
    Engine::EndOfFrame();
  }

 private:
  KGraph graph_;
  std::shared_ptr<Node> node_;
};

template <class Node>
void BlurVersusOpenCv(benchmark::State& state) {
  const int radius = static_cast<int>(state.range(0));
  const bool high = state.range(1) != 0;
  const auto input = Noise(high);
  BlurGraph<Node> kiln(input, radius, high);
#ifdef KILN_BENCH_OPENCV_IMGPROC
  const bool gaussian = std::is_same_v<Node, KGaussianBlurNode>;
  cv::Mat source = high ? cv::Mat(kSize, kSize, CV_32FC4, input->PixelsFloat().data()).clone()
                        : cv::Mat(kSize, kSize, CV_8UC4, input->Pixels8().data()).clone();
  cv::Mat blurred;
  const cv::Size window(2 * radius + 1, 2 * radius + 1);
  auto opencv = [&] {
    if (gaussian)
      cv::GaussianBlur(source, blurred, window, radius / 3.0, radius / 3.0);
    else
      cv::blur(source, blurred, window);
  };
  opencv();
#endif
  // Kiln first, then OpenCV as many times: interleaved, the spinning of OpenCV's idle workers
  // would slow the GPU driver's threads down.
  double kilnMs = 0, copyMs = 0, opencvMs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    kiln.Run();
    kilnMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  // The floor of one draw: the input copied into a target of its size and format, texel for texel.
  {
    auto copy = std::make_shared<Engine::RenderTexture>(
        kSize, kSize, 0, high ? Engine::RenderTextureFormat::ARGBFloat : Engine::RenderTextureFormat::ARGB32);
    Engine::Graphics::Blit(input, copy);
    Engine::GL::Finish();
    const auto t0 = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
      Engine::Graphics::Blit(input, copy);
      Engine::GL::Finish();
    }
    copyMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    Engine::RenderTexture::SetActive(nullptr);
    Engine::Object::DestroyImmediate(copy);
  }
#ifdef KILN_BENCH_OPENCV_IMGPROC
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto t0 = Clock::now();
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) opencv();
  opencvMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
#endif
  const double n = static_cast<double>(state.iterations());
  state.counters["kiln_ms"] = kilnMs / n;
  state.counters["copy_ms"] = copyMs / n;
  if (opencvMs > 0) {
    state.counters["opencv_ms"] = opencvMs / n;
    state.counters["ratio"] = kilnMs / opencvMs;
  }
}

void BM_GaussianBlur2048(benchmark::State& state) { BlurVersusOpenCv<KGaussianBlurNode>(state); }
void BM_Blur2048(benchmark::State& state) { BlurVersusOpenCv<KBlurNode>(state); }
// Radius, then 0 for RGBA8 and 1 for RGBA32F. The GPU works on the driver's threads, so iterations
// are counted by wall time.
BENCHMARK(BM_GaussianBlur2048)
    ->ArgsProduct({{0, 1, 2, 3, 5, 10, 50, 100}, {0, 1}})
    ->ArgNames({"r", "float"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur2048)
    ->ArgsProduct({{1, 10, 100}, {0, 1}})
    ->ArgNames({"r", "float"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
