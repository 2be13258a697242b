#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "NodeTestSupport.h"
#include "engine/ImageCodecs.h"
#include "engine/gpu/Material.h"
#include "nodes/KGraphHost.h"
#include "nodes/KNodeExample.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/outputs/KOutputNode.h"

namespace KilnTest {
namespace {

namespace fs = std::filesystem;

constexpr int kSize = 64;
// A driver may round a sample one step differently; a change of what a kind draws moves more.
constexpr int kTolerance = 2;

fs::path GoldenFile(const KNodeKind& kind) {
  return fs::path(KILN_SOURCE_DIR) / "tests/nodes/golden" /
         (fs::path(std::string(kind.descriptor->documentation)).stem().string() + ".png");
}

/// The example's output at 8 bits, rows bottom first.
std::vector<std::uint8_t> Draw(const KNodeKind& kind) {
  KNodeExample example(kind, kSize);
  KGraphHost host(example.graph);
  host.Execute();
  const auto pixels = ReadBack(host.OutputTexture(*example.output));
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const Engine::Color c = pixels->GetPixel(x, y);
      for (float v : {c.r, c.g, c.b, c.a})
        rgba.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
    }
  return rgba;
}

// Every kind's example drawn at 64 x 64 against its picture in tests/nodes/golden/. After a change
// that means to move pixels, write the pictures anew with ./scripts/approve-golden and look at them.
TEST(GoldenPictureTest, EveryKindDrawsItsExampleAsBefore) {
  ResourceRoot resources;
  const bool update = std::getenv("KILN_UPDATE_GOLDEN") != nullptr;
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    if (!DrawsAnOutput(kind)) continue;
    SCOPED_TRACE(kind.fullName);
    const auto drawn = Draw(kind);
    const fs::path file = GoldenFile(kind);
    if (update) {
      fs::create_directories(file.parent_path());
      Engine::File::WriteAllBytes(
          file, Engine::ImageConversion::EncodeToPNG(Engine::ImageView::Of(kSize, kSize, std::span(drawn))));
      continue;
    }
    ASSERT_TRUE(fs::exists(file)) << file << " is missing; ./scripts/approve-golden writes it";
    const auto golden = Engine::ImageConversion::Decode(file, Engine::PixelDepth::UInt8);
    ASSERT_EQ(golden.rgba8.size(), drawn.size());
    int worst = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const int d = std::abs(int(drawn[i]) - int(golden.rgba8[i]));
      if (d > worst) worst = d, at = i;
    }
    EXPECT_LE(worst, kTolerance) << "pixel (" << (at / 4) % kSize << ", " << (at / 4) / kSize << ") channel "
                                 << at % 4 << " is off by " << worst << "/255";
    Engine::EndOfFrame();
  }
}

/// The example's output as floats at `size`, drawn at `highPrecision`.
std::vector<float> DrawFloats(const KNodeKind& kind, int size, bool highPrecision) {
  KNodeExample example(kind, size, highPrecision);
  KGraphHost host(example.graph);
  host.Execute();
  const auto pixels = ReadBack(host.OutputTexture(*example.output));
  const auto samples = pixels->PixelsFloat();
  return {samples.begin(), samples.end()};
}

// Reading an input in place fetches the very texel that filtering at the pixel's centre gives, to
// within the rounding of the filter's weights in a float target; only a value that lands exactly
// on a step of a kind (Threshold's bounds, Step's levels) may fall on the other side of it.
TEST(GoldenPictureTest, EveryKindDrawsTheSameReadingInputsInPlaceAtBothPrecisions) {
  ResourceRoot resources;
  constexpr int size = 32;
  for (const KNodeKind& kind : KNodeLibrary::Entries())
    for (const bool high : {false, true}) {
      if (!DrawsAnOutput(kind)) continue;
      SCOPED_TRACE(std::string(kind.fullName) + (high ? ", high precision" : ", low precision"));
      const auto inPlace = DrawFloats(kind, size, high);
      Engine::Material::AllowInPlaceReads(false);
      const auto filtered = DrawFloats(kind, size, high);
      Engine::Material::AllowInPlaceReads(true);
      ASSERT_EQ(inPlace.size(), filtered.size());
      std::size_t stepped = 0;
      for (std::size_t i = 0; i < inPlace.size(); ++i) {
        const float difference = std::abs(inPlace[i] - filtered[i]);
        if (high ? difference > 1e-5f : difference != 0.0f) ++stepped;
      }
      EXPECT_LE(stepped, high ? inPlace.size() / 1000 : 0) << "samples that differ";
      Engine::EndOfFrame();
    }
}

}  // namespace
}  // namespace KilnTest
