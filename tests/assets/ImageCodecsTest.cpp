#include <OpenImageIO/half.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "Support.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"

namespace {

using Engine::Image;
using Engine::ImageView;
using Engine::PixelDepth;
namespace Codecs = Engine::ImageConversion;
using KilnTest::TempDir;

constexpr int kW = 16;
constexpr int kH = 8;

/// A smooth, semi-transparent picture in buffer order (row 0 at the bottom). With `outOfRange`, the
/// top-right pixel of a float picture lies outside 0..1.
float Pattern(int x, int y, int c, PixelDepth depth, bool outOfRange = true) {
  if (outOfRange && depth == PixelDepth::Float32 && x == kW - 1 && y == kH - 1)
    return std::array{2.5f, -0.5f, 1.5f, 1.0f}[c];
  switch (c) {
    case 0:
      return x / float(kW - 1);
    case 1:
      return y / float(kH - 1);
    case 2:
      return (x + y) / float(kW + kH - 2);
    default:
      return 0.25f + 0.75f * x / float(kW - 1);
  }
}

Image MakeImage(PixelDepth depth, const std::function<float(int, int, int)>& value) {
  Image image{kW, kH, depth, {}, {}};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 4; ++c) {
        const float v = value(x, y, c);
        if (depth == PixelDepth::UInt8)
          image.rgba8.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
        else
          image.rgbaF.push_back(v);
      }
  return image;
}

/// The sample a buffer holds, as a float.
float Stored(const Image& image, int x, int y, int c) {
  const size_t i = (static_cast<size_t>(y) * image.width + x) * 4 + c;
  return image.depth == PixelDepth::UInt8 ? image.rgba8[i] / 255.0f : image.rgbaF[i];
}

struct FormatCase {
  const char* name;
  std::function<std::vector<std::uint8_t>(const ImageView&)> encode;
  const char* extension;
  PixelDepth depth;
  int channels;
  OIIO::TypeDesc fileType;
  bool clamps;      // the format keeps only 0..1
  float tolerance;  // largest difference per sample, relative above 1
  float meanTolerance;
};

std::vector<FormatCase> Formats() {
  auto jpg = [](const ImageView& v) { return Codecs::EncodeToJPG(v); };
  return {
      {"png8", Codecs::EncodeToPNG, "png", PixelDepth::UInt8, 4, OIIO::TypeDesc::UINT8, true, 1e-6f, 1e-6f},
      {"pngF", Codecs::EncodeToPNG, "png", PixelDepth::Float32, 4, OIIO::TypeDesc::UINT8, true,
       0.5f / 255 + 1e-6f, 0.5f / 255},
      {"jpg8", jpg, "jpg", PixelDepth::UInt8, 3, OIIO::TypeDesc::UINT8, true, 0.12f, 0.02f},
      {"jpgF", jpg, "jpg", PixelDepth::Float32, 3, OIIO::TypeDesc::UINT8, true, 0.12f, 0.02f},
      {"exr8", Codecs::EncodeToEXR, "exr", PixelDepth::UInt8, 4, OIIO::TypeDesc::HALF, false, 1e-3f, 1e-3f},
      {"exrF", Codecs::EncodeToEXR, "exr", PixelDepth::Float32, 4, OIIO::TypeDesc::HALF, false, 1e-3f, 1e-3f},
      {"tga8", Codecs::EncodeToTGA, "tga", PixelDepth::UInt8, 4, OIIO::TypeDesc::UINT8, true, 1e-6f, 1e-6f},
      {"tgaF", Codecs::EncodeToTGA, "tga", PixelDepth::Float32, 4, OIIO::TypeDesc::UINT8, true,
       0.5f / 255 + 1e-6f, 0.5f / 255},
  };
}

std::filesystem::path Save(const TempDir& dir, const FormatCase& f, const Image& image) {
  const auto file = dir / (std::string(f.name) + "." + f.extension);
  Engine::File::WriteAllBytes(file, f.encode(image.View()));
  return file;
}

TEST(ImageCodecs, EachFormatRoundTripsUprightWithinItsTolerance) {
  TempDir dir;
  for (const auto& f : Formats()) {
    SCOPED_TRACE(f.name);
    // A lone clamped pixel would only measure JPEG's ringing.
    const bool lossy = f.tolerance > 0.1f;
    const Image image =
        MakeImage(f.depth, [&](int x, int y, int c) { return Pattern(x, y, c, f.depth, !lossy); });
    const auto read = KilnTest::ReadFile(Save(dir, f, image));
    ASSERT_EQ(read.spec.width, kW);
    ASSERT_EQ(read.spec.height, kH);
    ASSERT_EQ(read.spec.nchannels, f.channels);
    EXPECT_EQ(read.spec.format, f.fileType);
    float worst = 0, sum = 0;
    for (int fy = 0; fy < kH; ++fy)
      for (int x = 0; x < kW; ++x)
        for (int c = 0; c < f.channels; ++c) {
          float expected = Stored(image, x, kH - 1 - fy, c);
          if (f.clamps) expected = std::clamp(expected, 0.0f, 1.0f);
          const float error = std::abs(read.At(x, fy, c) - expected) / std::max(1.0f, std::abs(expected));
          worst = std::max(worst, error);
          sum += error;
        }
    EXPECT_LE(worst, f.tolerance);
    EXPECT_LE(sum / (kW * kH * f.channels), f.meanTolerance);
  }
}

TEST(ImageCodecs, BottomLeftOfTheBufferIsTheBottomLeftAViewerShows) {
  TempDir dir;
  for (const auto& f : Formats()) {
    SCOPED_TRACE(f.name);
    // Red in the bottom-left quadrant, blue elsewhere.
    const Image image = MakeImage(f.depth, [](int x, int y, int c) {
      const bool red = x < kW / 2 && y < kH / 2;
      return c == 3 ? 1.0f : (c == 0 && red) || (c == 2 && !red) ? 1.0f : 0.0f;
    });
    const auto read = KilnTest::ReadFile(Save(dir, f, image));
    EXPECT_GT(read.At(1, kH - 2, 0), 0.8f);  // last rows, first columns: red
    EXPECT_LT(read.At(1, kH - 2, 2), 0.2f);
    EXPECT_LT(read.At(1, 1, 0), 0.2f);  // first rows: blue
    EXPECT_GT(read.At(1, 1, 2), 0.8f);
  }
}

TEST(ImageCodecs, ExrIsUncompressedHalfAndJpgUsesQuality75) {
  const Image image =
      MakeImage(PixelDepth::UInt8, [](int x, int y, int c) { return Pattern(x, y, c, PixelDepth::UInt8); });
  TempDir dir;
  Engine::File::WriteAllBytes(dir / "a.exr", Codecs::EncodeToEXR(image.View()));
  EXPECT_EQ(KilnTest::ReadFile(dir / "a.exr").spec.get_string_attribute("compression"), "none");

  // libjpeg scales its luminance table by 200 - 2 * quality percent: the DC step 16 becomes 8 at
  // quality 75 (and 1 at OpenImageIO's default of 98).
  const auto jpg = Codecs::EncodeToJPG(image.View(), 75);
  const std::uint8_t dqt[] = {0xFF, 0xDB};
  const auto at = std::search(jpg.begin(), jpg.end(), std::begin(dqt), std::end(dqt));
  ASSERT_LT(at + 5, jpg.end());
  EXPECT_EQ(at[4], 0x00);  // 8-bit table 0: luminance
  EXPECT_EQ(at[5], 8);
}

TEST(ImageCodecs, EncodersRefuseBuffersThatDoNotMatchTheirSize) {
  const std::vector<std::uint8_t> bytes(4 * 4 * 4);
  for (const ImageView view :
       {ImageView::Of(4, 3, bytes), ImageView::Of(0, 0, std::span<const std::uint8_t>()),
        ImageView::Of(-4, -4, bytes)}) {
    EXPECT_THROW(Codecs::EncodeToPNG(view), Engine::ArgumentException);
    EXPECT_THROW(Codecs::EncodeToTGA(view), Engine::ArgumentException);
  }
}

TEST(ImageCodecs, DecodeExpandsChannelsToRgbaUpright) {
  struct Case {
    const char* file;
    int channels;
    OIIO::TypeDesc type;
    std::array<float, 4> expectTop;  // RGBA of the file's first pixel, widened
  };
  // 2 x 2 files, top row first: first pixel from {0.2, 0.4, 0.6, 0.8}, every other sample 1.
  const Case cases[] = {
      {"gray.png", 1, OIIO::TypeDesc::UINT8, {0.2f, 0.2f, 0.2f, 1}},
      {"grayalpha.png", 2, OIIO::TypeDesc::UINT8, {0.2f, 0.2f, 0.2f, 0.4f}},
      {"rgb.tga", 3, OIIO::TypeDesc::UINT8, {0.2f, 0.4f, 0.6f, 1}},
      {"rgba.exr", 4, OIIO::TypeDesc::HALF, {0.2f, 0.4f, 0.6f, 0.8f}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<float> samples(4 * c.channels, 1.0f);
    for (int i = 0; i < c.channels; ++i) samples[i] = 0.2f * (i + 1);
    KilnTest::WriteFile(dir / c.file, 2, 2, c.channels, c.type, samples);
    for (PixelDepth depth : {PixelDepth::UInt8, PixelDepth::Float32}) {
      const Image image = Codecs::Decode(dir / c.file, depth);
      ASSERT_EQ(image.width, 2);
      ASSERT_EQ(image.height, 2);
      ASSERT_EQ(image.View().pixels.size(), 16u * (depth == PixelDepth::UInt8 ? 1 : 4));
      for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(Stored(image, 0, 1, k), c.expectTop[k], 0.003f) << "top-left, channel " << k;
        EXPECT_NEAR(Stored(image, 0, 0, k), 1.0f, 0.003f) << "bottom-left, channel " << k;
      }
    }
  }
}

TEST(ImageCodecs, DecodeFailsClearlyOnWhatIsNoUsableImage) {
  TempDir dir;
  std::ofstream(dir / "text.png") << "not a picture";
  const auto png =
      Codecs::EncodeToPNG(MakeImage(PixelDepth::UInt8, [](int, int, int) { return 0.5f; }).View());
  std::ofstream(dir / "truncated.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 60);
  std::filesystem::create_directory(dir / "folder.png");
  KilnTest::WriteFile(dir / "wide.png", Codecs::kMaxDecodedSide + 1, 1, 1, OIIO::TypeDesc::UINT8,
                      std::vector<float>(Codecs::kMaxDecodedSide + 1));
  for (const char* name : {"missing.png", "text.png", "truncated.png", "folder.png", "wide.png"}) {
    SCOPED_TRACE(name);
    const std::string message = KilnTest::ErrorOf([&] { Codecs::Decode(dir / name, PixelDepth::Float32); });
    EXPECT_NE(message.find("Could not read image '" + (dir / name).string() + "': "), std::string::npos)
        << message;
  }
}

}  // namespace
