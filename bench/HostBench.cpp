// What a host pays to get an output's pixels into its own buffer (a numpy array, say), at
// 2048 x 2048 in float (64 MiB): the façade's read straight into the buffer (rows turned top
// down on the way), beside the engine's read into a CPU texture, that read followed by the copy a
// host would then make, and a plain copy of as many bytes. The façade's read should cost no more
// than the engine's own read: one copy of the bytes out of the GPU's texture, not two.
//   build/bench/kiln_bench --benchmark_filter=Host

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/gpu/Texture2D.h"
#include "host/KHost.h"
#include "nodes/KGraphHost.h"
#include "rendering/KDrawing.h"

namespace {

using namespace Quorvel::Kiln;

constexpr int kSize = 2048;

/// A float graph of one colour into one Output (RGBA), executed.
struct Rendered {
  KGraphHost host{std::make_shared<KGraph>()};
  std::shared_ptr<KOutputNode> output;

  Rendered() {
    host.Graph().SetBaseResolution({kSize, kSize});
    host.Graph().SetUseHighPrecision(true);
    auto color = Host::AddNode(host.Graph(), "Solid Color");
    auto out = Host::AddNode(host.Graph(), "Output");
    Host::Connect(host.Graph(), *color, "0", *out, "Input");
    output = Host::SelectOutputs(host, {}).at(0);
    Host::ExecuteOutputs(host, {output});
  }
};

void BM_HostReadOutputIntoBuffer(benchmark::State& state) {
  Rendered rendered;
  const Host::KPixelShape shape = Host::OutputShape(rendered.host, *rendered.output);
  std::vector<std::byte> buffer(shape.Bytes());
  for (auto _ : state) {
    Host::ReadOutput(rendered.host, *rendered.output, shape, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_HostReadOutputIntoBuffer)->Unit(benchmark::kMillisecond);

void BM_HostReadIntoTexture(benchmark::State& state) {
  Rendered rendered;
  const auto texture = rendered.host.OutputTexture(*rendered.output);
  Engine::Texture2D pixels(kSize, kSize, Engine::TextureFormat::RGBAFloat, false);
  for (auto _ : state) {
    KDrawing::ReadFromRT(pixels, texture);
    benchmark::DoNotOptimize(pixels.PixelsFloat().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pixels.PixelsFloat().size_bytes()));
}
BENCHMARK(BM_HostReadIntoTexture)->Unit(benchmark::kMillisecond);

void BM_HostReadIntoTextureThenCopy(benchmark::State& state) {
  Rendered rendered;
  const auto texture = rendered.host.OutputTexture(*rendered.output);
  Engine::Texture2D pixels(kSize, kSize, Engine::TextureFormat::RGBAFloat, false);
  std::vector<float> buffer(static_cast<std::size_t>(kSize) * kSize * 4);
  for (auto _ : state) {
    KDrawing::ReadFromRT(pixels, texture);
    std::memcpy(buffer.data(), pixels.PixelsFloat().data(), buffer.size() * sizeof(float));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size() * sizeof(float)));
}
BENCHMARK(BM_HostReadIntoTextureThenCopy)->Unit(benchmark::kMillisecond);

void BM_HostPlainCopy(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(kSize) * kSize * 4 * sizeof(float);
  std::vector<std::byte> from(bytes, std::byte{1}), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_HostPlainCopy)->Unit(benchmark::kMillisecond);

/// What kiln render does with examples/showcase.kiln before it encodes (0): a freshly loaded graph
/// executed for its outputs and each output read back into a CPU texture; and the same through
/// the host façade into a host's buffers (1), as g.render() does. bench/python-render times
/// g.render() beside the first.
void BM_HostShowcase(benchmark::State& state) {
  const bool facade = state.range(0) == 1;
  const std::filesystem::path graph = KILN_SOURCE_DIR "/examples/showcase.kiln";
  KGraphHost::Load(graph).ExecuteForOutputs();
  for (auto _ : state) {
    state.PauseTiming();
    auto host = std::make_unique<KGraphHost>(KGraphHost::Load(graph));
    state.ResumeTiming();
    if (facade) {
      const auto outputs = Host::SelectOutputs(*host, {});
      Host::ExecuteOutputs(*host, outputs);
      for (const auto& output : outputs) {
        const Host::KPixelShape shape = Host::OutputShape(*host, *output);
        std::vector<std::byte> pixels(shape.Bytes());
        Host::ReadOutput(*host, *output, shape, pixels);
        benchmark::DoNotOptimize(pixels.data());
      }
    } else {
      host->ExecuteForOutputs();
      for (const auto& output : host->Outputs()) {
        const auto texture = host->OutputTexture(*output);
        Engine::Texture2D pixels(texture->Width(), texture->Height(), Engine::TextureFormat::RGBA32, false);
        KDrawing::ReadFromRT(pixels, texture);
        benchmark::DoNotOptimize(pixels.Pixels8().data());
      }
    }
    Engine::EndOfFrame();
    state.PauseTiming();
    host.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HostShowcase)->ArgName("facade")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
