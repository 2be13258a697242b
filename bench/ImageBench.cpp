/*
 * Times writing and reading a 2048 x 2048 RGBA picture as PNG, JPEG, EXR and TGA files. The
 * pictures are computed on first use, kept in function statics and shared by the benchmarks, with
 * the 8-bit ones derived from the float ones. `EncodeAndWrite` and `Read` hold the two timing
 * loops, and each benchmark passes them a sample depth, a file extension and an encoder. The first
 * benchmark argument picks the smooth or the grainy picture, so every registration has to supply
 * it.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "engine/FileSystem.h"
#include "engine/Guid.h"
#include "engine/ImageCodecs.h"

namespace {

using Engine::ImageView;
using Engine::PixelDepth;
namespace Codecs = Engine::ImageConversion;

constexpr int kSide = 2048;

/// A texture-like picture, opaque: smooth waves, with grain of +-2 % when `grainy` (which is what
/// makes deflate slow).
std::vector<float> MakePicture(bool grainy) {
  std::vector<float> s(static_cast<size_t>(kSide) * kSide * 4);
  // The fixed seed gives the same grain on every call, which keeps file sizes and times comparable
  // between runs.
  std::mt19937 rng(7);
  // For the smooth picture the distribution's range shrinks to zero, so the same loop simply adds
  // 0.
  const float amount = grainy ? 0.02f : 0.0f;
  std::uniform_real_distribution<float> grain(-amount, amount);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // Samples are interleaved row by row: pixel x = 3, y = 1 starts at (2048 + 3) * 4 = 8204.
      float* p = &s[(static_cast<size_t>(y) * kSide + x) * 4];
      p[0] = 0.5f + 0.4f * std::sin(x * 0.013f) * std::cos(y * 0.021f) + grain(rng);
      p[1] = 0.5f + 0.4f * std::sin((x + y) * 0.007f) + grain(rng);
      // Red and green stay within 0.08 to 0.92 even with grain, but this ramp runs from 0 to
      // almost 1, so grain can push it slightly below 0 or above 1. The float picture keeps such
      // values.
      p[2] = static_cast<float>(x) / kSide + grain(rng);
      p[3] = 1.0f;
    }
  return s;
}

// The first call builds both pictures, whichever is asked for. They live until the program exits,
// so the reference stays valid.
const std::vector<float>& Picture(bool grainy) {
  static const std::vector<float> pictures[2] = {MakePicture(false), MakePicture(true)};
  return pictures[grainy];
}

// Rounds to the nearest step, so 0.5 becomes 127.5 and then 128. The clamp matters for grainy
// blue: -0.01 would otherwise round to -3 and wrap to 253 instead of becoming 0.
std::vector<std::uint8_t> Quantized(const std::vector<float>& samples) {
  std::vector<std::uint8_t> bytes;
  for (float v : samples)
    bytes.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
  return bytes;
}

const std::vector<std::uint8_t>& Picture8(bool grainy) {
  static const std::vector<std::uint8_t> pictures[2] = {Quantized(Picture(false)), Quantized(Picture(true))};
  return pictures[grainy];
}

/// The picture of the benchmark's argument (0 smooth, 1 grainy) at `depth`.
ImageView PictureOf(const benchmark::State& state, PixelDepth depth) {
  const bool grainy = state.range(0) != 0;
  // Any depth other than `UInt8` gets the float samples.
  return depth == PixelDepth::UInt8 ? ImageView::Of(kSide, kSide, Picture8(grainy))
                                    : ImageView::Of(kSide, kSide, Picture(grainy));
}

/// A file name of its own in the temporary folder, so that runs side by side do not collide.
std::filesystem::path TempFile(const char* extension) {
  return std::filesystem::temp_directory_path() /
         ("kiln-bench-" + Engine::Guid::NewGuid().ToString() + "." + extension);
}

// Times encoding together with writing the file. The picture is fetched before the loop, so
// computing it is not counted, and each iteration writes to the same path.
template <class Encode>
void EncodeAndWrite(benchmark::State& state, PixelDepth depth, const char* extension, Encode encode) {
  const ImageView view = PictureOf(state, depth);
  const auto file = TempFile(extension);
  std::size_t size = 0;
  for (auto _ : state) {
    const auto bytes = encode(view);
    Engine::File::WriteAllBytes(file, bytes);
    size = bytes.size();
  }
  std::filesystem::remove(file);
  // Size of the last encoded file in units of 10^6 bytes, so 2,500,000 bytes show as 2.5.
  state.counters["MB"] = size / 1e6;
}

void BM_Png8(benchmark::State& s) { EncodeAndWrite(s, PixelDepth::UInt8, "png", Codecs::EncodeToPNG); }
void BM_PngFromFloat(benchmark::State& s) {
  EncodeAndWrite(s, PixelDepth::Float32, "png", Codecs::EncodeToPNG);
}
// The helper calls its encoder with the view alone, so a lambda supplies the quality of 75.
void BM_Jpg75(benchmark::State& s) {
  EncodeAndWrite(s, PixelDepth::UInt8, "jpg", [](const ImageView& v) { return Codecs::EncodeToJPG(v, 75); });
}
void BM_ExrHalfFromFloat(benchmark::State& s) {
  EncodeAndWrite(s, PixelDepth::Float32, "exr", Codecs::EncodeToEXR);
}
/// Second argument: 0 none, 1 zip, 2 piz, 3 dwaa; third: 1 for 32-bit float samples.
void BM_ExrCompressed(benchmark::State& s) {
  // The settings take the sample type first and the compression second, the reverse of the
  // argument order: arguments 1, 2, 0 mean the grainy picture, piz, and samples that are not
  // 32-bit float.
  const Codecs::ExrSettings settings{s.range(2) != 0, static_cast<Codecs::ExrCompression>(s.range(1))};
  EncodeAndWrite(s, PixelDepth::Float32, "exr",
                 [&](const ImageView& v) { return Codecs::EncodeToEXRWith(v, settings); });
}
void BM_Png16FromFloat(benchmark::State& s) {
  EncodeAndWrite(s, PixelDepth::Float32, "png", [](const ImageView& v) {
    return Codecs::EncodeToPNGWith(v, {16, 1});
  });
}
void BM_Tga8(benchmark::State& s) { EncodeAndWrite(s, PixelDepth::UInt8, "tga", Codecs::EncodeToTGA); }

/// Reads back a file the matching encoder wrote of the picture.
template <class Encode>
void Read(benchmark::State& state, PixelDepth depth, const char* extension, Encode encode) {
  const auto file = TempFile(extension);
  // Encoded and written once before the loop, so only `Decode`, including its file access, is
  // timed. `depth` sets both the samples encoded and the depth decoded to.
  Engine::File::WriteAllBytes(file, encode(PictureOf(state, depth)));
  for (auto _ : state) benchmark::DoNotOptimize(Codecs::Decode(file, depth));
  std::filesystem::remove(file);
}

void BM_ReadPng8(benchmark::State& s) { Read(s, PixelDepth::UInt8, "png", Codecs::EncodeToPNG); }
void BM_ReadJpg(benchmark::State& s) {
  Read(s, PixelDepth::UInt8, "jpg", [](const ImageView& v) { return Codecs::EncodeToJPG(v, 75); });
}
void BM_ReadExrHalfToFloat(benchmark::State& s) { Read(s, PixelDepth::Float32, "exr", Codecs::EncodeToEXR); }
void BM_ReadTga8(benchmark::State& s) { Read(s, PixelDepth::UInt8, "tga", Codecs::EncodeToTGA); }

}  // namespace

// Argument: 0 smooth picture, 1 grainy. Real time, since the EXR encoder and the disk work beside
// the calling thread.
BENCHMARK(BM_Png8)->ArgName("grainy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngFromFloat)->ArgName("grainy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Jpg75)->ArgName("grainy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExrHalfFromFloat)
    ->ArgName("grainy")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Two pictures, four compressions and two sample types make 16 runs.
BENCHMARK(BM_ExrCompressed)
    ->ArgNames({"grainy", "compression", "float"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Png16FromFloat)->ArgName("grainy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tga8)->ArgName("grainy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadPng8)->ArgName("grainy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Only the grainy picture is read back here, as in the EXR and TGA reads below; PNG reading covers
// both.
BENCHMARK(BM_ReadJpg)->ArgName("grainy")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadExrHalfToFloat)->ArgName("grainy")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadTga8)->ArgName("grainy")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
