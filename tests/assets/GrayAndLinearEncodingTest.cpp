/*
 * Encodes a small RGBA picture with the image encoders and reads each file back through a separate
 * test reader, comparing sample by sample. One test sets the view's gray flag and expects a single
 * channel taken from red; the other writes EXR with and without conversion to linear light and
 * expects alpha unchanged. Buffers run from the bottom row up and files from the top row down, so
 * Picture::At flips the row: file row 0 is buffer row 2.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Support.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"

namespace {

using Engine::ImageView;
using Engine::PixelDepth;
namespace Codecs = Engine::ImageConversion;
using KilnTest::TempDir;

constexpr int kW = 5;
constexpr int kH = 3;

/// RGBA pixels in buffer order whose red differs at every pixel and from green and blue, so a gray
/// file that took the wrong sample or stride shows it.
struct Picture {
  // Both buffers hold the same samples, the floats being the 8-bit values divided by 255, so one
  // set of expected values serves views of either depth.
  std::vector<std::uint8_t> rgba8;
  std::vector<float> rgbaF;

  Picture() {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        for (int c = 0; c < 4; ++c) {
          // Red runs from 10 to 10 + 16 * 14 = 234, while green is 235, blue 215 and alpha 200, so
          // no red sample equals another channel.
          const int v = c == 0 ? 10 + 16 * (y * kW + x) : c == 3 ? 200 : 255 - 20 * c;
          rgba8.push_back(static_cast<std::uint8_t>(v));
          rgbaF.push_back(v / 255.0f);
        }
  }
  ImageView View(PixelDepth depth, bool gray) const {
    ImageView view = depth == PixelDepth::UInt8 ? ImageView::Of(kW, kH, rgba8) : ImageView::Of(kW, kH, rgbaF);
    view.gray = gray;
    return view;
  }
  /// Sample `c` of the pixel a viewer shows at (x, y) from the top.
  float At(int x, int fileRow, int c) const { return rgbaF[((kH - 1 - fileRow) * kW + x) * 4 + c]; }
};

// The sRGB curve is linear near black and a power above it. The first red, 10 / 255 = 0.039, takes
// the linear branch; the next, 26 / 255 = 0.102, takes the power.
float SrgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

TEST(GrayEncoding, AGrayViewIsWrittenAsOneChannelOfItsRedSamplesInEveryFormat) {
  struct Case {
    const char* name;
    const char* extension;
    std::function<std::vector<std::uint8_t>(const ImageView&)> encode;
    OIIO::TypeDesc type;
    const char* channel;
    float tolerance;
  };
  // Multiples of 1/255 are exact at 8 bits and at 16 (65535 = 255 * 257). Half floats round by up
  // to about 0.00024 below 1, hence their wider tolerance.
  const Case cases[] = {
      {"png8", "png", Codecs::EncodeToPNG, OIIO::TypeDesc::UINT8, "Y", 1e-6f},
      {"png16", "png", [](const ImageView& v) { return Codecs::EncodeToPNGWith(v, {.bitDepth = 16}); },
       OIIO::TypeDesc::UINT16, "Y", 1e-6f},
      {"tga", "tga", Codecs::EncodeToTGA, OIIO::TypeDesc::UINT8, "Y", 1e-6f},
      // Flat areas survive; the steps between pixels ring a little.
      {"jpg", "jpg", [](const ImageView& v) { return Codecs::EncodeToJPG(v, 100); }, OIIO::TypeDesc::UINT8,
       "Y", 6 / 255.0f},
      {"exr half", "exr", Codecs::EncodeToEXR, OIIO::TypeDesc::HALF, "Y", 1e-3f},
      {"exr float", "exr",
       [](const ImageView& v) { return Codecs::EncodeToEXRWith(v, {.floatSamples = true}); },
       OIIO::TypeDesc::FLOAT, "Y", 1e-6f},
  };
  const Picture picture;
  TempDir dir;
  for (const Case& c : cases)
    for (const PixelDepth depth : {PixelDepth::UInt8, PixelDepth::Float32}) {
      SCOPED_TRACE(std::string(c.name) + (depth == PixelDepth::UInt8 ? " from 8 bits" : " from floats"));
      // Cases with the same extension share a file name, so each file must be read before the next
      // pass overwrites it.
      const auto file = dir / (std::string("gray.") + c.extension);
      Engine::File::WriteAllBytes(file, c.encode(picture.View(depth, true)));
      const auto read = KilnTest::ReadFile(file);
      ASSERT_EQ(read.header.nchannels, 1);
      EXPECT_EQ(read.header.format, c.type);
      EXPECT_EQ(read.header.channelnames[0], c.channel);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          EXPECT_NEAR(read.At(x, y, 0), picture.At(x, y, 0), c.tolerance) << x << "," << y;

      // Our own reader widens it back to gray in red, green and blue, opaque.
      const Engine::Image decoded = Codecs::Decode(file, PixelDepth::Float32);
      EXPECT_NEAR(decoded.rgbaF[2], decoded.rgbaF[0], 1e-6f);
      EXPECT_EQ(decoded.rgbaF[3], 1.0f);
    }
}

TEST(LinearEncoding, AnExrOfSrgbColourHoldsLinearLightAndKeepsAlpha) {
  const Picture picture;
  TempDir dir;
  for (const bool floatSamples : {false, true})
    for (const bool srgbToLinear : {false, true}) {
      SCOPED_TRACE(std::to_string(floatSamples) + std::to_string(srgbToLinear));
      const auto file = dir / "colour.exr";
      Engine::File::WriteAllBytes(
          file, Codecs::EncodeToEXRWith(picture.View(PixelDepth::UInt8, false),
                                        {.floatSamples = floatSamples, .srgbToLinear = srgbToLinear}));
      const auto read = KilnTest::ReadFile(file);
      ASSERT_EQ(read.header.nchannels, 4);
      const float tolerance = floatSamples ? 1e-6f : 1e-3f;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          for (int c = 0; c < 4; ++c) {
            const float stored = picture.At(x, y, c);
            // Alpha is coverage, not light: 200 / 255 = 0.784 has to stay as it is, where the
            // curve would make it about 0.578.
            const float expected = srgbToLinear && c < 3 ? SrgbToLinear(stored) : stored;
            EXPECT_NEAR(read.At(x, y, c), expected, tolerance * std::max(1.0f, expected)) << c;
          }
    }
}

}  // namespace
