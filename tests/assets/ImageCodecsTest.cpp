/*
 * Checks the image encoders and decoders against files from three sources: the encoders
 * themselves, an independent library, and bytes assembled by hand with the Tga, Png and Patched
 * helpers. Buffers hold the bottom row first while files mostly list the top row first, so
 * comparisons flip the row index or spell out the expected buffer order. Failure tests write
 * damaged or forged files into a temporary directory and match the text of the decoding error. The
 * pixel budget is state shared by the whole program, so the test that lowers it puts the default
 * back before it ends.
 */
#include <OpenImageIO/half.h>
#include <OpenImageIO/strutil.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <tuple>

#include "Support.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"
#include "engine/image/ImageFormats.h"
#include "engine/image/OiioReaderModule.h"

namespace {

using Engine::Image;
using Engine::ImageView;
using Engine::PixelDepth;
namespace Codecs = Engine::ImageConversion;
using KilnTest::TempDir;

// Width and height differ so that swapped axes show. Several tests rely on the product, 128
// pixels.
constexpr int kW = 16;
constexpr int kH = 8;

/// A smooth, semi-transparent picture in buffer order (row 0 at the bottom). With `outOfRange`, the
/// top-right pixel of a float picture lies outside 0..1.
float Pattern(int x, int y, int c, PixelDepth depth, bool outOfRange = true) {
  // Only float pictures get this pixel, since 8-bit samples cannot hold it. Its values show
  // whether a format clamps: 2.5 and 1.5 lie above the range and -0.5 below it, while alpha stays
  // at 1.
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
      // Alpha rises from 0.25 at the left to 1 at the right and never reaches 0, so the colour of
      // each pixel stays meaningful.
      return 0.25f + 0.75f * x / float(kW - 1);
  }
}

// Calls `value` with y = 0 first, which is the bottom row, and fills only the buffer that belongs
// to `depth`; the other one stays empty.
Image MakeImage(PixelDepth depth, const std::function<float(int, int, int)>& value) {
  Image image{kW, kH, depth, {}, {}};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 4; ++c) {
        const float v = value(x, y, c);
        // The clamp has to come before the cast: 2.5 * 255 rounds to 638, which would wrap to 126
        // in a byte instead of saturating at 255.
        if (depth == PixelDepth::UInt8)
          image.rgba8.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)));
        else
          image.rgbaF.push_back(v);
      }
  return image;
}

/// The sample a buffer holds, as a float.
float Stored(const Image& image, int x, int y, int c) {
  // Four samples to a pixel, with y counted from the bottom. The index is computed as size_t
  // before it grows.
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
  // When set, the round-trip test clamps the expected sample first, so a stored 2.5 is expected to
  // come back as 1.
  bool clamps;      // the format keeps only 0..1
  float tolerance;  // largest difference per sample, relative above 1
  float meanTolerance;
};

std::vector<FormatCase> Formats() {
  // EncodeToJPG can also be given a quality, so a lambda fixes the one-argument call that the
  // function type of `encode` needs.
  auto jpg = [](const ImageView& v) { return Codecs::EncodeToJPG(v); };
  // Tolerances follow from the storage. Bytes kept losslessly come back exactly; floats rounded to
  // 8 bits are off by at most half a step, 0.5 / 255; half floats keep about three decimal digits.
  // JPEG has no alpha, hence 3 channels, and its mean limit is far tighter than its limit for a
  // single sample.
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
  // The case name is part of the file name, so png8 and pngF do not overwrite each other in a
  // shared directory.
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
    // Pattern receives `!lossy` as `outOfRange`, so the JPEG cases get a smooth gradient and the
    // rest also get the pixel outside 0..1.
    const Image image =
        MakeImage(f.depth, [&](int x, int y, int c) { return Pattern(x, y, c, f.depth, !lossy); });
    const auto read = KilnTest::ReadFile(Save(dir, f, image));
    ASSERT_EQ(read.header.width, kW);
    ASSERT_EQ(read.header.height, kH);
    // This has to stop the test on failure, because the loops below index samples by the expected
    // channel count.
    ASSERT_EQ(read.header.nchannels, f.channels);
    EXPECT_EQ(read.header.format, f.fileType);
    float worst = 0, sum = 0;
    for (int fy = 0; fy < kH; ++fy)
      for (int x = 0; x < kW; ++x)
        for (int c = 0; c < f.channels; ++c) {
          // File rows count from the top: fy = 0 is compared with buffer row 7, and fy = 7 with
          // row 0. An encoder that forgot to flip would fail here.
          float expected = Stored(image, x, kH - 1 - fy, c);
          if (f.clamps) expected = std::clamp(expected, 0.0f, 1.0f);
          // The error is absolute up to 1 and relative above it, so an expected 2.5 in an EXR may
          // be off by 2.5 times the tolerance, as floating-point precision scales with the value.
          const float error = std::abs(read.At(x, fy, c) - expected) / std::max(1.0f, std::abs(expected));
          worst = std::max(worst, error);
          sum += error;
        }
    EXPECT_LE(worst, f.tolerance);
    // The mean catches a small shift spread over the whole picture that stays under the limit for
    // a single sample.
    EXPECT_LE(sum / (kW * kH * f.channels), f.meanTolerance);
  }
}

TEST(ImageCodecs, BottomLeftOfTheBufferIsTheBottomLeftAViewerShows) {
  TempDir dir;
  for (const auto& f : Formats()) {
    SCOPED_TRACE(f.name);
    // Red in the bottom-left quadrant, blue elsewhere.
    const Image image = MakeImage(f.depth, [](int x, int y, int c) {
      // The red block covers columns 0 to 7 of buffer rows 0 to 3. Being in one corner only, it
      // moves if the picture is mirrored on either axis.
      const bool red = x < kW / 2 && y < kH / 2;
      return c == 3 ? 1.0f : (c == 0 && red) || (c == 2 && !red) ? 1.0f : 0.0f;
    });
    const auto read = KilnTest::ReadFile(Save(dir, f, image));
    // File row kH - 2 = 6 is buffer row 1, inside the red block. The samples lie one pixel in from
    // the edges, and the wide limits of 0.8 and 0.2 leave room for JPEG loss.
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
  EXPECT_EQ(KilnTest::ReadFile(dir / "a.exr").header.get_string_attribute("compression"), "none");

  // libjpeg scales its luminance table by 200 - 2 * quality percent: the DC step 16 becomes 8 at
  // quality 75 (and 1 at OpenImageIO's default of 98).
  const auto jpg = Codecs::EncodeToJPG(image.View(), 75);
  // A quantization table segment starts with this marker, followed by two length bytes, one byte
  // for precision and table number, and then the table, whose first entry is the DC step. That
  // places them at offsets 4 and 5.
  const std::uint8_t dqt[] = {0xFF, 0xDB};
  const auto at = std::search(jpg.begin(), jpg.end(), std::begin(dqt), std::end(dqt));
  // Guards the two reads below; it also fails when the marker was not found.
  ASSERT_LT(at + 5, jpg.end());
  EXPECT_EQ(at[4], 0x00);  // 8-bit table 0: luminance
  EXPECT_EQ(at[5], 8);
}

TEST(ImageCodecs, EncodersRefuseBuffersThatDoNotMatchTheirSize) {
  const std::vector<std::uint8_t> bytes(4 * 4 * 4);
  // Only the first view has a byte count that disagrees with its size, 64 against 48. An empty 0 x
  // 0 view needs 0 bytes and has 0, and -4 * -4 * 4 gives 64 as well, so a check of the product
  // alone would accept both; the sides themselves must be tested for being positive.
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
    // Above half an 8-bit step, 0.5 / 255 = 0.00196, so one limit serves decoding to either depth.
    // The JPEG case widens it.
    float tolerance = 0.003f;
    // Changes the header before the file is written; left empty by the cases that need no special
    // header.
    std::function<void(OIIO::ImageSpec&)> configure = {};
  };
  // 2 x 2 files, top row first: first pixel from {0.2, 0.4, 0.6, 0.8}, every other sample 1.
  const Case cases[] = {
      {"gray.png", 1, OIIO::TypeDesc::UINT8, {0.2f, 0.2f, 0.2f, 1}},
      {"grayalpha.png", 2, OIIO::TypeDesc::UINT8, {0.2f, 0.2f, 0.2f, 0.4f}},
      {"rgb.tga", 3, OIIO::TypeDesc::UINT8, {0.2f, 0.4f, 0.6f, 1}},
      {"rle.tga",
       4,
       OIIO::TypeDesc::UINT8,
       {0.2f, 0.4f, 0.6f, 0.8f},
       0.003f,
       [](OIIO::ImageSpec& header) { header.attribute("compression", "rle"); }},
      {"gray.jpg", 1, OIIO::TypeDesc::UINT8, {0.2f, 0.2f, 0.2f, 1}, 0.05f},
      {"rgba.exr", 4, OIIO::TypeDesc::HALF, {0.2f, 0.4f, 0.6f, 0.8f}},
      {"luminance.exr", 1, OIIO::TypeDesc::FLOAT, {0.2f, 0.2f, 0.2f, 1}},
      // A data window away from the origin, as compositing programs write them.
      {"window.exr",
       3,
       OIIO::TypeDesc::HALF,
       {0.2f, 0.4f, 0.6f, 1},
       0.003f,
       [](OIIO::ImageSpec& header) {
         // Only the position of the pixels moves. The decoded image must still be 2 x 2 and start
         // with the first stored pixel, not be padded out to the origin.
         header.x = 5;
         header.y = -3;
       }},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Four pixels of `channels` samples, all 1 until the first pixel is overwritten. The multiples
    // of 0.2 are whole steps at 8 bits: 51, 102, 153 and 204.
    std::vector<float> samples(4 * c.channels, 1.0f);
    for (int i = 0; i < c.channels; ++i) samples[i] = 0.2f * (i + 1);
    KilnTest::WriteFile(dir / c.file, 2, 2, c.channels, c.type, samples, c.configure);
    for (PixelDepth depth : {PixelDepth::UInt8, PixelDepth::Float32}) {
      const Image image = Codecs::Decode(dir / c.file, depth);
      ASSERT_EQ(image.width, 2);
      ASSERT_EQ(image.height, 2);
      // `pixels` is counted in bytes: 2 * 2 * 4 = 16 samples take 16 bytes at 8 bits and 64 as
      // floats.
      ASSERT_EQ(image.View().pixels.size(), 16u * (depth == PixelDepth::UInt8 ? 1 : 4));
      for (int k = 0; k < 4; ++k) {
        // The file's first row is buffer row 1. Row 0 is checked for 1 as well, so an upside-down
        // result fails both checks.
        EXPECT_NEAR(Stored(image, 0, 1, k), c.expectTop[k], c.tolerance) << "top-left, channel " << k;
        EXPECT_NEAR(Stored(image, 0, 0, k), 1.0f, c.tolerance) << "bottom-left, channel " << k;
      }
    }
  }
}

TEST(ImageCodecs, DecodeFailsClearlyOnWhatIsNoUsableImage) {
  TempDir dir;
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // anything decodes it.
  std::ofstream(dir / "text.png") << "not a picture";
  const auto png =
      Codecs::EncodeToPNG(MakeImage(PixelDepth::UInt8, [](int, int, int) { return 0.5f; }).View());
  // The signature and IHDR take 8 + 25 = 33 bytes, so the size is still readable in the first 60
  // and the failure has to come from what follows.
  std::ofstream(dir / "truncated.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), 60);
  std::filesystem::create_directory(dir / "folder.png");
  // One pixel past the longest side allowed, in a file that is otherwise valid.
  KilnTest::WriteFile(dir / "wide.png", Codecs::kMaxDecodedSide + 1, 1, 1, OIIO::TypeDesc::UINT8,
                      std::vector<float>(Codecs::kMaxDecodedSide + 1));
  // The same picture goes through three encoders. The number beside each file is negative and is
  // added to its length, so -20 leaves off the last 20 bytes.
  const Image picture = MakeImage(PixelDepth::Float32,
                                  [](int x, int y, int c) { return Pattern(x, y, c, PixelDepth::Float32); });
  // Cut inside the pixels; a JPEG's are its last few dozen bytes.
  for (const auto& [name, bytes, kept] :
       {std::tuple("truncated.jpg", Codecs::EncodeToJPG(picture.View()), -20),
        std::tuple("truncated.exr", Codecs::EncodeToEXR(picture.View()), -300),
        std::tuple("truncated.tga", Codecs::EncodeToTGA(picture.View()), -300)})
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()) + kept);
  std::ofstream(dir / "text.jpg") << "not a picture";
  std::ofstream(dir / "text.exr") << "not a picture";
  // Opening the stream is enough to create a file of 0 bytes.
  std::ofstream(dir / "empty.tga");
  for (const char* name :
       {"missing.png", "text.png", "truncated.png", "folder.png", "wide.png", "text.jpg", "truncated.jpg",
        "text.exr", "truncated.exr", "empty.tga", "truncated.tga", "missing.tif"}) {
    SCOPED_TRACE(name);
    const std::string message = KilnTest::ErrorOf([&] { Codecs::Decode(dir / name, PixelDepth::Float32); });
    // Only the common prefix with the path is checked, as the reason after it differs from case to
    // case. The two missing files are never created, and the .tif must fail in the same form
    // although its format is not among those encoded here.
    EXPECT_NE(message.find("Could not read image '" + (dir / name).string() + "': "), std::string::npos)
        << message;
  }
}

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  // Parts are joined in the order given. An empty part adds nothing, which lets Tga pass a map it
  // does not have.
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

void Save(const std::filesystem::path& file, const Bytes& bytes) { Engine::File::WriteAllBytes(file, bytes); }

// libjpeg fills what it cannot decode with gray and only warns; such a file is a failed read.
TEST(ImageCodecs, JpegsWithDamagedOrMissingPixelDataAreRefused) {
  const Image picture =
      MakeImage(PixelDepth::UInt8, [](int x, int y, int c) { return Pattern(x, y, c, PixelDepth::UInt8); });
  const Bytes jpg = Codecs::EncodeToJPG(picture.View());
  // The end-of-image marker. Appending it makes a shortened file look finished.
  const Bytes eoi = {0xff, 0xd9};
  // The scan's data begins after the SOS segment, whose length follows its marker.
  std::size_t scan = 0;
  // Starts after the two bytes of the start-of-image marker. The bound keeps i + 3 inside the
  // file, since the length is read from there.
  for (std::size_t i = 2; i + 3 < jpg.size(); ++i)
    if (jpg[i] == 0xff && jpg[i + 1] == 0xda) {
      // The segment length is big-endian and counts its own two bytes but not the marker. With
      // three components it is 12, so the scan data starts at i + 14.
      scan = i + 2 + (jpg[i + 2] << 8 | jpg[i + 3]);
      break;
    }
  // `scan` stays 0 when no marker was found, and the slices below would then be taken from the
  // wrong place.
  ASSERT_GT(scan, 0u);
  // Keeps 8 bytes of scan data. With the end marker put back, nothing but the missing pixels tells
  // that the file is damaged.
  Bytes cutWithEnd(jpg.begin(), jpg.begin() + static_cast<std::ptrdiff_t>(scan + 8));
  cutWithEnd.insert(cutWithEnd.end(), eoi.begin(), eoi.end());
  Bytes garbled = jpg;
  // Overwrites the scan data but spares the last 2 bytes, so the file keeps its length and its end
  // marker.
  std::fill(garbled.begin() + static_cast<std::ptrdiff_t>(scan), garbled.end() - 2, 0xff);
  // Loses the end marker together with the last of the scan data.
  Bytes cut(jpg.begin(), jpg.end() - 20);
  TempDir dir;
  for (const auto& [name, bytes] : {std::pair("cut-with-end.jpg", cutWithEnd),
                                    std::pair("garbled.jpg", garbled), std::pair("cut.jpg", cut)}) {
    SCOPED_TRACE(name);
    Save(dir / name, bytes);
    const std::string message = KilnTest::ErrorOf([&] { Codecs::Decode(dir / name, PixelDepth::UInt8); });
    EXPECT_NE(message.find("Could not read image '" + (dir / name).string() + "': JPEG: "), std::string::npos)
        << message;
  }
  // The undamaged file has to decode, which shows that the refusals above come from the damage and
  // not from the picture.
  Save(dir / "whole.jpg", jpg);
  EXPECT_EQ(Codecs::Decode(dir / "whole.jpg", PixelDepth::UInt8).width, picture.width);
}

/// A TGA file written by hand: the header's fields, the colour map and the pixel data as given.
Bytes Tga(std::uint8_t type, std::uint8_t bits, std::uint8_t descriptor, const Bytes& data,
          const Bytes& map = {}, int mapFirst = 0, std::uint8_t mapEntryBits = 0, int width = 3,
          int height = 2) {
  // Entries are rounded up to whole bytes: 24 bits take 3, so a map of 6 bytes has 6 / 3 = 2
  // entries. Zero entry bits mean no map and avoid a division by zero.
  const int mapLength = mapEntryBits ? static_cast<int>(map.size()) / ((mapEntryBits + 7) / 8) : 0;
  // TGA stores 16-bit fields with the low byte first; a width of 0xffff becomes ff ff.
  const auto lo = [](int v) { return static_cast<std::uint8_t>(v & 0xff); };
  const auto hi = [](int v) { return static_cast<std::uint8_t>(v >> 8 & 0xff); };
  // Exactly 18 bytes. The leading 0 says that no ID text follows, so the map or the pixels must
  // come directly after the header. The four zeros in a row are the x and y origin.
  Bytes header{0,
               static_cast<std::uint8_t>(map.empty() ? 0 : 1),
               type,
               lo(mapFirst),
               hi(mapFirst),
               lo(mapLength),
               hi(mapLength),
               mapEntryBits,
               0,
               0,
               0,
               0,
               lo(width),
               hi(width),
               lo(height),
               hi(height),
               bits,
               descriptor};
  return Cat({header, map, data});
}

TEST(ImageCodecs, TgaFilesOfEveryLayoutDecodeUpright) {
  // 3 x 2 pictures, expected in buffer order: bottom row first, left to right.
  const Rgba a{10, 20, 30, 40}, b{50, 60, 70, 80}, c{90, 100, 110, 120};
  const Rgba d{130, 140, 150, 160}, e{170, 180, 190, 200}, f{210, 220, 230, 240};
  // TGA stores blue first, so the pixel a is written as 30, 20, 10, 40.
  const auto bgra = [](const Rgba& p) { return Bytes{p[2], p[1], p[0], p[3]}; };
  const auto bgr = [](const Rgba& p) { return Bytes{p[2], p[1], p[0]}; };
  // Takes the pixel by value, so the shared constants keep their alpha for the cases that expect
  // it.
  const auto opaque = [](Rgba p) {
    p[3] = 255;
    return p;
  };
  const auto gray = [](std::uint8_t v) { return Rgba{v, v, v, 255}; };
  struct Case {
    const char* name;
    Bytes file;
    std::vector<Rgba> expected;
  };
  // In the descriptor, the low four bits count alpha bits, 0x10 means right to left and 0x20 means
  // top row first. A packet byte with the high bit set repeats one pixel and otherwise announces
  // raw pixels, in both cases one more than its low seven bits: 0x83 is a run of 4 and 0x01 two
  // raw pixels, together the 6 of the picture. With the map starting at 2, index 2 selects its
  // first entry.
  const Case cases[] = {
      {"32-bit, bottom row first",
       Tga(2, 32, 0x08, Cat({bgra(a), bgra(b), bgra(c), bgra(d), bgra(e), bgra(f)})),
       {a, b, c, d, e, f}},
      {"24-bit, top row first",
       Tga(2, 24, 0x20, Cat({bgr(d), bgr(e), bgr(f), bgr(a), bgr(b), bgr(c)})),
       {opaque(a), opaque(b), opaque(c), opaque(d), opaque(e), opaque(f)}},
      {"32-bit, right to left",
       Tga(2, 32, 0x18, Cat({bgra(c), bgra(b), bgra(a), bgra(f), bgra(e), bgra(d)})),
       {a, b, c, d, e, f}},
      {"32-bit declaring no alpha bits",
       Tga(2, 32, 0x00, Cat({bgra(a), bgra(b), bgra(c), bgra(d), bgra(e), bgra(f)})),
       {opaque(a), opaque(b), opaque(c), opaque(d), opaque(e), opaque(f)}},
      // A run that carries on into the next row, then a raw packet.
      {"run-length 32-bit",
       Tga(10, 32, 0x08, Cat({{0x83}, bgra(a), {0x01}, bgra(e), bgra(f)})),
       {a, a, a, a, e, f}},
      {"run-length 24-bit, top row first",
       Tga(10, 24, 0x20, Cat({{0x02}, bgr(d), bgr(e), bgr(f), {0x82}, bgr(b)})),
       {opaque(b), opaque(b), opaque(b), opaque(d), opaque(e), opaque(f)}},
      {"run-length gray, top row first",
       Tga(11, 8, 0x20, {0x02, 10, 20, 30, 0x82, 40}),
       {gray(40), gray(40), gray(40), gray(10), gray(20), gray(30)}},
      {"colour-mapped, the map starting at index 2",
       Tga(1, 8, 0x00, {2, 3, 2, 3, 3, 2}, Cat({bgr(a), bgr(b)}), 2, 24),
       {opaque(a), opaque(b), opaque(a), opaque(b), opaque(b), opaque(a)}},
      // Little-endian 1-5-5-5: the alpha bit, then 5 bits each of red, green and blue.
      {"16-bit with an alpha bit",
       Tga(2, 16, 0x01, {0x1f, 0x80, 0xe0, 0x03, 0x00, 0x7c, 0x00, 0x00, 0xff, 0xff, 0x00, 0x80}),
       {{0, 0, 255, 255},
        {0, 255, 0, 0},
        {255, 0, 0, 0},
        {0, 0, 0, 0},
        {255, 255, 255, 255},
        {0, 0, 0, 255}}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the file of the one before, so the decoding must happen in the same pass.
    Save(dir / "picture.tga", c.file);
    const Image image = Codecs::Decode(dir / "picture.tga", PixelDepth::UInt8);
    ASSERT_EQ(std::pair(image.width, image.height), std::pair(3, 2));
    Bytes expected;
    for (const Rgba& p : c.expected) expected.insert(expected.end(), p.begin(), p.end());
    EXPECT_EQ(image.rgba8, expected);
  }
}

// The CRC-32 that PNG chunks carry, over the bytes from `from` to the end. It starts with all bits
// set and is inverted at the end.
std::uint32_t Crc32(const Bytes& bytes, std::size_t from) {
  std::uint32_t crc = ~0u;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    // Works through a byte from its lowest bit, which is why the polynomial is in its reflected
    // form and the register shifts right.
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xedb88320 ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

// Appends four bytes, the highest first, as PNG stores its lengths, sizes and checksums: 33
// becomes 00 00 00 21.
void PutBE32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

/// A PNG file written by hand: the header's fields, `chunks` (PLTE, tRNS) before the pixels, and
/// `rows` (each with its filter byte) in one stored deflate block.
Bytes Png(int size, std::uint8_t bitDepth, std::uint8_t colorType, bool interlaced,
          const std::vector<std::pair<const char*, Bytes>>& chunks, const Bytes& rows) {
  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Appends one chunk to `out`. The length counts the data alone, whereas the CRC covers the four
  // type letters as well, so both are gathered in `typed` first.
  const auto chunk = [&](const char* type, const Bytes& data) {
    PutBE32(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBE32(out, Crc32(typed, 0));
  };
  Bytes ihdr;
  // Width and height are the same `size`, so these files are square.
  PutBE32(ihdr, size);
  PutBE32(ihdr, size);
  ihdr.insert(ihdr.end(), {bitDepth, colorType, 0, 0, static_cast<std::uint8_t>(interlaced)});
  chunk("IHDR", ihdr);
  for (const auto& [type, data] : chunks) chunk(type, data);
  // A stored block has a 16-bit length, so `rows` must not exceed 65535 bytes; the pictures here
  // need fewer than 20.
  const auto n = static_cast<std::uint16_t>(rows.size());
  // The two-byte zlib header, a byte marking the last block as stored, then the length and its
  // complement, both low byte first. For 6 bytes of rows the last four are 06 00 f9 ff.
  Bytes zlib{0x78,
             0x01,
             0x01,
             static_cast<std::uint8_t>(n),
             static_cast<std::uint8_t>(n >> 8),
             static_cast<std::uint8_t>(~n),
             static_cast<std::uint8_t>(~n >> 8)};
  zlib.insert(zlib.end(), rows.begin(), rows.end());
  // Adler-32 of the uncompressed rows: a sums the bytes from 1, b sums the values of a, and b goes
  // into the upper half. For rows 0, 0x40, 0, 0, a ends at 65 and b at 196, giving 0x00c40041.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : rows) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  PutBE32(zlib, b << 16 | a);
  chunk("IDAT", zlib);
  chunk("IEND", {});
  return out;
}

TEST(ImageCodecs, PngFilesOfEveryColourTypeDecodeToRgba) {
  // 2 x 2 pictures; files list the top row first, `expected` holds buffer order (bottom first).
  struct Case {
    const char* name;
    Bytes file;
    std::vector<float> expected;
  };
  // The tRNS chunk lists one alpha, 128, for palette entry 0. Entries past the end of that list
  // are opaque, so blue, entry 1, keeps alpha 1.
  const float h = 128 / 255.0f;
  // Each row of `file` begins with a filter byte of 0. Samples below 8 bits are packed from the
  // high end of the byte: at 2 bits, 0x40 is the indices 1 and 0, blue then red; at 1 bit, 0x80 is
  // white then black. In the interlaced case every pass has its own filter bytes, so the 15 bytes
  // split into 4, 4 and 7.
  const Case cases[] = {
      {"palette with transparency",
       Png(2, 8, 3, false, {{"PLTE", {255, 0, 0, 0, 0, 255}}, {"tRNS", {128}}}, {0, 0, 1, 0, 1, 0}),
       {0, 0, 1, 1, 1, 0, 0, h, 1, 0, 0, h, 0, 0, 1, 1}},
      {"palette of 2 bits, opaque",
       Png(2, 2, 3, false, {{"PLTE", {255, 0, 0, 0, 0, 255}}}, {0, 0x40, 0, 0x00}),
       {1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1}},
      {"gray of 1 bit",
       Png(2, 1, 0, false, {}, {0, 0x80, 0, 0x40}),
       {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1}},
      // Samples are stored big-endian.
      {"gray and alpha of 16 bits",
       Png(2, 16, 4, false, {},
           {0, 0x12, 0x34, 0xfe, 0xdc, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0x80, 0x00, 0xff, 0xff, 0, 0}),
       {0, 0, 0, 0x8000 / 65535.0f, 1, 1, 1, 0, 0x1234 / 65535.0f, 0x1234 / 65535.0f, 0x1234 / 65535.0f,
        0xfedc / 65535.0f, 1, 1, 1, 1}},
      // Adam7 at 2 x 2: pass 1 holds the top-left pixel, pass 6 the top-right, pass 7 the bottom row.
      {"RGB, interlaced",
       Png(2, 8, 2, true, {}, {0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255, 255}),
       {0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 1}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Save(dir / "picture.png", c.file);
    const Image image = Codecs::Decode(dir / "picture.png", PixelDepth::Float32);
    ASSERT_EQ(std::pair(image.width, image.height), std::pair(2, 2));
    // Checked before the loop, which indexes the decoded buffer by the expected size.
    ASSERT_EQ(image.rgbaF.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NEAR(image.rgbaF[i], c.expected[i], 1e-6f) << "sample " << i;
  }
}

/// A noisy `width` x `height` picture of `channels` samples of `bitDepth` bits written by libpng
/// with the filters `filters` allows, the top row first; `samples` receives its samples.
Bytes LibpngFile(int width, int height, int channels, int bitDepth, int filters, std::vector<int>& samples) {
  // Seeding from the arguments gives the same picture on each run, so a failure can be repeated.
  std::mt19937 random(width * 131 + channels * 7 + bitDepth + filters);
  const int top = (1 << bitDepth) - 1;
  // Callers reuse one vector for many files, so the samples of the previous one have to go.
  samples.clear();
  // A gradient that wraps at the top of the range, with noise of -4 to 4 added and the result
  // clamped. At 8 bits, x = 10 in the first row and channel gives 370 % 256 = 114, so a sample
  // from 110 to 118.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        samples.push_back(std::clamp(
            (x * 37 + y * 11 + c * 50) * top / 255 % (top + 1) + static_cast<int>(random() % 9) - 4, 0, top));
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A lambda without captures is needed for a C callback, so `file` travels as the I/O pointer. It
  // must outlive the writing, which ends before the return.
  png_set_write_fn(
      png, &file,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + length);
      },
      nullptr);
  // Indexed by the channel count, which must be 1 to 4: two channels are gray with alpha, three
  // are RGB.
  const int colorType = std::array{PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                   PNG_COLOR_TYPE_RGB_ALPHA}[channels - 1];
  png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Has to be set before the first row is written, as it decides which filters the rows may use.
  png_set_filter(png, 0, filters);
  png_write_info(png, info);
  const std::size_t rowSamples = static_cast<std::size_t>(width) * channels;
  // The size in bytes for depths of 8 or 16: 37 pixels of 3 samples at 16 bits take 222. Other
  // depths are not packed here.
  Bytes row(rowSamples * bitDepth / 8);
  for (int y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < rowSamples; ++i) {
      const int v = samples[y * rowSamples + i];
      if (bitDepth == 8) {
        row[i] = static_cast<std::uint8_t>(v);
      } else {
        // libpng expects 16-bit samples high byte first unless told to swap, whatever the byte
        // order of the machine.
        row[2 * i] = static_cast<std::uint8_t>(v >> 8);
        row[2 * i + 1] = static_cast<std::uint8_t>(v);
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

TEST(ImageCodecs, PlainPngsOfEveryLayoutAndFilterReadExactly) {
  TempDir dir;
  const int width = 37, height = 23;
  std::vector<int> samples;
  // Four channel counts, two depths and six filter choices make 48 files, each decoded and
  // compared in full.
  for (int channels = 1; channels <= 4; ++channels)
    for (int bitDepth : {8, 16})
      for (int filters : {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                          PNG_ALL_FILTERS}) {
        SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(bitDepth) + " bits, filters " +
                     std::to_string(filters));
        Save(dir / "plain.png", LibpngFile(width, height, channels, bitDepth, filters, samples));
        const Image image = Codecs::Decode(dir / "plain.png", PixelDepth::Float32);
        ASSERT_EQ(image.rgbaF.size(), std::size_t{width} * height * 4);
        const float top = static_cast<float>((1 << bitDepth) - 1);
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < width; ++x) {
            // Points at the first sample of a pixel in file order, top row first, while `got`
            // below points into the decoded buffer, where the same row lies at height - 1 - y.
            const int* in = &samples[(static_cast<std::size_t>(y) * width + x) * channels];
            const float gray = in[0] / top;
            const std::array<float, 4> want =
                channels >= 3
                    ? std::array{in[0] / top, in[1] / top, in[2] / top, channels == 4 ? in[3] / top : 1.0f}
                    : std::array{gray, gray, gray, channels == 2 ? in[1] / top : 1.0f};
            const float* got = &image.rgbaF[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
            // Exact equality is intended: each float must be the sample divided by 255 or 65535,
            // with no rounding on the way. Stopping at the first mismatch avoids up to 851 reports
            // for one file.
            ASSERT_EQ((std::array{got[0], got[1], got[2], got[3]}), want) << x << ", " << y;
          }
      }
}

TEST(ImageCodecs, DamagedPngsFailClearlyWhateverPathReadsThem) {
  const Image image =
      MakeImage(PixelDepth::UInt8, [](int x, int y, int c) { return Pattern(x, y, c, PixelDepth::UInt8); });
  const Bytes png = Codecs::EncodeToPNG(image.View());
  // The first IDAT's data starts 8 bytes after its length; the zlib stream's first block follows its
  // 2-byte header.
  const auto idat = static_cast<std::ptrdiff_t>(
      std::search(png.begin(), png.end(), std::begin("IDAT"), std::begin("IDAT") + 4) - png.begin());
  // The position of the type letters "IEND". The chunk begins 4 bytes earlier with its length, so
  // cutting at end - 4 removes it whole.
  const auto end = static_cast<std::ptrdiff_t>(
      std::search(png.begin(), png.end(), std::begin("IEND"), std::begin("IEND") + 4) - png.begin());
  Bytes crc = png, data = png, noEnd(png.begin(), png.begin() + end - 4);
  // `idat` is the position of the type letters: 4 bytes of type and 2 of zlib header put this byte
  // 4 into the first block. Flipping one bit leaves the stored CRC out of date.
  crc[idat + 10] ^= 0x01;
  data[idat + 10] ^= 0xff;
  // The CRC made right again, so that only the deflate data is wrong.
  const std::uint32_t length = png[idat - 1] | png[idat - 2] << 8;
  // Type and data together, the span that the chunk's CRC covers.
  Bytes typed(data.begin() + idat, data.begin() + idat + 4 + length);
  const std::uint32_t fixed = Crc32(typed, 0);
  // The CRC follows the data, high byte first: i = 0 writes bits 24 to 31.
  for (int i = 0; i < 4; ++i) data[idat + 4 + length + i] = static_cast<std::uint8_t>(fixed >> (24 - 8 * i));
  TempDir dir;
  for (const auto& [name, bytes] :
       {std::pair("crc.png", crc), std::pair("deflate.png", data), std::pair("no-end.png", noEnd)}) {
    SCOPED_TRACE(name);
    Save(dir / name, bytes);
    const std::string message = KilnTest::ErrorOf([&] { Codecs::Decode(dir / name, PixelDepth::Float32); });
    EXPECT_NE(message.find("Could not read image '" + (dir / name).string() + "': PNG: "), std::string::npos)
        << message;
  }
}

TEST(ImageCodecs, CmykJpegsDecodeToTheColoursTheirInkMakes) {
  // 2 x 2 at quality 100, stored inverted as Adobe's programs write CMYK: magenta and black above,
  // white and yellow below.
  const Image image = Codecs::Decode(KILN_SOURCE_DIR "/tests/assets/fixtures/cmyk.jpg", PixelDepth::UInt8);
  ASSERT_EQ(std::pair(image.width, image.height), std::pair(2, 2));
  // Bottom row first: white and yellow, then magenta and black, all opaque. The limit of 3 steps
  // allows for JPEG loss but not for ink left uninverted.
  const Bytes expected{255, 255, 255, 255, 255, 255, 0, 255, 255, 0, 255, 255, 0, 0, 0, 255};
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(image.rgba8[i], expected[i], 3) << "sample " << i;
}

/// `bytes` with `patch` written over them where `marker` starts, plus `offset`.
Bytes Patched(Bytes bytes, const Bytes& marker, std::ptrdiff_t offset, const Bytes& patch) {
  // Uses the first occurrence of `marker`, and `offset` counts from its start, not its end. The
  // marker must be present and the patch must fit in the bytes after it; the length of the file
  // does not change.
  const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  EXPECT_NE(at, bytes.end());
  std::copy(patch.begin(), patch.end(), at + offset);
  return bytes;
}

// The size is given because many of these markers contain zero bytes, at which a plain C string
// would end.
Bytes Text(const char* text, std::size_t size) { return Bytes(text, text + size); }

TEST(ImageCodecs, ForgedHeadersAreRefusedBeforeAnythingOfTheirSizeIsAllocated) {
  // Valid files of 16 x 8 whose headers are made to claim tens of gigabytes of pixels: reading
  // them fails at once with the size, or with what is forged.
  const Image image =
      MakeImage(PixelDepth::UInt8, [](int x, int y, int c) { return Pattern(x, y, c, PixelDepth::UInt8); });
  const auto png = Codecs::EncodeToPNG(image.View());
  const auto jpg = Codecs::EncodeToJPG(image.View());
  const auto exr = Codecs::EncodeToEXR(image.View());
  struct Case {
    const char* file;
    Bytes bytes;
    // Text that must occur in the message, to show that the file was refused for the forged field
    // and not for some later damage.
    const char* reason;
  };
  // Offsets skip the marker and the fields before the target. IHDR's 4 letters precede the width;
  // 5 bytes of marker, length and precision precede the JPEG height; in the EXR window, 17 bytes
  // of name and type, 4 of size and 8 of minima precede xMax. The forged IHDR keeps its old CRC,
  // yet the size is the expected reason, so the size has to be reported ahead of the checksum. The
  // 33 bytes kept before an inserted PNG chunk are the signature and IHDR.
  const Case cases[] = {
      // IHDR's width and height, 2^30 each.
      {"huge.png", Patched(png, Text("IHDR", 4), 4, {0x40, 0, 0, 0, 0x40, 0, 0, 0}), "unsupported size"},
      // Baseline SOF: length, precision, then height and width, 65000 each.
      {"huge.jpg", Patched(jpg, {0xff, 0xc0}, 5, {0xfd, 0xe8, 0xfd, 0xe8}), "unsupported size"},
      // The data window's xMax and yMax, after its minima.
      {"huge.exr",
       Patched(exr, Text("dataWindow\0box2i\0", 17), 17 + 4 + 8,
               {0xff, 0xff, 0xff, 0x3f, 0xff, 0xff, 0xff, 0x3f}),
       "unsupported size"},
      {"attribute.exr", Patched(exr, Text("compression\0compression\0", 24), 24, {0xff, 0xff, 0xff, 0x7f}),
       "runs past the end"},
      {"huge.tga", Tga(2, 32, 0x08, {}, {}, 0, 0, 0xffff, 0xffff), "unsupported size"},
      // A text chunk after the header claiming 2 GB, which libpng would allocate whole.
      {"chunk.png",
       Cat({Bytes(png.begin(), png.begin() + 33),
            {0x7f, 0xff, 0xff, 0x00},
            Text("tEXta\0", 6),
            Bytes(png.begin() + 33, png.end())}),
       "chunk 'tEXt' claims more bytes than the file holds"},
      // A standard attribute of another type, which OpenEXR reads by its own type all the same.
      {"type.exr", Patched(exr, Text("compression\0compression\0", 24), 12, Text("compressisn", 11)),
       "attribute 'compression' is of type 'compressisn', not compression."},
      // Values whose stated size is not their layout's, which OpenEXR reads by the layout.
      {"size.exr", Patched(exr, Text("compression\0compression\0", 24), 24, {2, 0, 0, 0}),
       "attribute 'compression' of type compression holds 2 bytes, not 1."},
      {"channels.exr", Patched(exr, Text("channels\0chlist\0", 16), 16, {72, 0, 0, 0}),
       "the channel list of 'channels' does not fill its size."},
      // A first attribute name of 40 letters, which OpenEXR reads only 31 of without long names.
      {"name.exr",
       Cat({Bytes(exr.begin(), exr.begin() + 8), Bytes(40, 'a'), Text("\0string\0\4\0\0\0abcd", 15),
            Bytes(exr.begin() + 8, exr.end())}),
       "a header name is too long"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Save(dir / c.file, c.bytes);
    const std::string message = KilnTest::ErrorOf([&] { Codecs::Decode(dir / c.file, PixelDepth::Float32); });
    EXPECT_NE(message.find("Could not read image '" + (dir / c.file).string() + "': "), std::string::npos)
        << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

TEST(ImageCodecs, DeepFilesReadStraightIntoEightBitsAsTheirFloatFormRounds) {
  TempDir dir;
  std::vector<int> samples;
  Save(dir / "deep.png", LibpngFile(37, 23, 4, 16, PNG_ALL_FILTERS, samples));
  // Taller than the strips an EXR is read in, with every row its own.
  constexpr int w = 5, h = 600;
  std::vector<float> floats(std::size_t{w} * h * 4);
  // A row has 20 samples and 977 is prime, so no two of the 600 rows start at the same value, and
  // a strip put in the wrong place shows. Dividing by 976 keeps the samples within 0..1.
  for (std::size_t i = 0; i < floats.size(); ++i) floats[i] = static_cast<float>(i % 977) / 976.0f;
  // Full floats are needed here: the last check of this test expects the samples back bit for bit,
  // which half floats could not give.
  Save(dir / "tall.exr", Codecs::EncodeToEXRWith(ImageView::Of(w, h, floats), {.floatSamples = true}));
  for (const char* file : {"deep.png", "tall.exr"}) {
    SCOPED_TRACE(file);
    const Image deep = Codecs::Decode(dir / file, PixelDepth::Float32);
    const Image narrow = Codecs::Decode(dir / file, PixelDepth::UInt8);
    ASSERT_EQ(narrow.rgba8.size(), deep.rgbaF.size());
    std::vector<std::uint8_t> rounded(deep.rgbaF.size());
    // The direct 8-bit decoding must match what quantizing the float decoding gives, sample for
    // sample, so neither path may round differently.
    std::ranges::transform(deep.rgbaF, rounded.begin(), Engine::ImageFormats::Quantize);
    EXPECT_EQ(narrow.rgba8, rounded);
  }
  EXPECT_EQ(Codecs::Decode(dir / "tall.exr", PixelDepth::Float32).rgbaF, floats);
}

TEST(ImageCodecs, PicturesBeyondThePixelBudgetAreRefusedFromTheirHeaders) {
  const Image image =
      MakeImage(PixelDepth::UInt8, [](int x, int y, int c) { return Pattern(x, y, c, PixelDepth::UInt8); });
  TempDir dir;
  const std::pair<const char*, Bytes> files[] = {{"a.png", Codecs::EncodeToPNG(image.View())},
                                                 {"a.jpg", Codecs::EncodeToJPG(image.View())},
                                                 {"a.exr", Codecs::EncodeToEXR(image.View())},
                                                 {"a.tga", Codecs::EncodeToTGA(image.View())}};
  // Confirms that the default is in force, so that putting it back at the end really restores the
  // earlier state.
  EXPECT_EQ(Codecs::MaxDecodedPixels(), Codecs::kDefaultMaxDecodedPixels);
  // The budget becomes 16 * 8 - 1 = 127, one pixel too few for these pictures.
  Codecs::SetMaxDecodedPixels(kW * kH - 1);
  for (const auto& [file, bytes] : files) {
    SCOPED_TRACE(file);
    Save(dir / file, bytes);
    const std::string message = KilnTest::ErrorOf([&] { Codecs::Decode(dir / file, PixelDepth::UInt8); });
    EXPECT_EQ(message,
              "Could not read image '" + (dir / file).string() +
                  "': 16 x 8 pixels are more than the 127 an image may have (KILN_MAX_IMAGE_PIXELS).");
  }
  // Exactly 128 pixels must pass: the budget is the largest count allowed, not the first one
  // refused.
  Codecs::SetMaxDecodedPixels(kW * kH);
  for (const auto& [file, bytes] : files) EXPECT_EQ(Codecs::Decode(dir / file).width, kW) << file;
  // The setting outlives the test, and others decode larger pictures. The checks above are not
  // fatal ones, so a failed comparison does not skip this line.
  Codecs::SetMaxDecodedPixels(Codecs::kDefaultMaxDecodedPixels);
}

TEST(ImageCodecs, TallPicturesWrittenInManyStripsReadBackExactly) {
  // Taller than several of the strips the encoders split a picture into, of an odd width, and
  // noisy so that every strip of the PNG stream deflates differently.
  constexpr int w = 37, h = 203;
  // A fixed seed, so that each run encodes the same noise.
  std::mt19937 random(11);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 4);
  for (auto& v : bytes) v = static_cast<std::uint8_t>(random());
  // Multiples of 1/255 quantize back to the bytes they came from, so one set of bytes is the
  // expected result for both depths.
  std::vector<float> floats(bytes.size());
  std::ranges::transform(bytes, floats.begin(), [](std::uint8_t v) { return v / 255.0f; });

  struct Case {
    const char* file;
    std::vector<std::uint8_t> encoded;
  };
  const Case cases[] = {
      {"a.png", Codecs::EncodeToPNG(ImageView::Of(w, h, bytes))},
      {"f.png", Codecs::EncodeToPNG(ImageView::Of(w, h, floats))},
      {"a.tga", Codecs::EncodeToTGA(ImageView::Of(w, h, bytes))},
      {"f.exr", Codecs::EncodeToEXR(ImageView::Of(w, h, floats))},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Save(dir / c.file, c.encoded);
    // Another program's reader, then our own.
    const auto read = KilnTest::ReadFile(dir / c.file);
    ASSERT_EQ(std::tuple(read.header.width, read.header.height, read.header.nchannels), std::tuple(w, h, 4));
    // Mismatches are counted and reported once, as the picture has 37 * 203 * 4 = 30044 samples.
    int wrong = 0;
    // y is a buffer row and is flipped for the file. Rounding also suits the half-float EXR, whose
    // error of about 0.00024 is only 0.06 of an 8-bit step.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 4; ++k)
          wrong += std::lround(read.At(x, h - 1 - y, k) * 255) !=
                   bytes[(static_cast<std::size_t>(y) * w + x) * 4 + k];
    EXPECT_EQ(wrong, 0);
    // Needs no flip, since decoding returns the rows in the buffer's own order.
    EXPECT_EQ(Codecs::Decode(dir / c.file, PixelDepth::UInt8).rgba8, bytes);
  }
}

TEST(ImageCodecs, OtherFormatsWithoutTheReaderModuleFailSayingTheyNeedOpenImageIO) {
  TempDir dir;
  // Twelve samples are 2 x 2 pixels of 3 channels. 0.5 * 255 = 127.5 is stored as 128, and
  // decoding adds an opaque alpha, which gives the bytes expected at the end of this test.
  KilnTest::WriteFile(dir / "scan.tif", 2, 2, 3, OIIO::TypeDesc::UINT8, std::vector<float>(12, 0.5f));
  std::ofstream(dir / "fake.so") << "not a library";
  // The first reason is known in full. For the second only the path is matched, because the rest
  // comes from the system's loader and varies.
  const std::pair<std::filesystem::path, std::string> modules[] = {
      {dir / "absent.so", (dir / "absent.so").string() + " does not exist"},
      {dir / "fake.so", (dir / "fake.so").string()},  // with the loader's reason
  };
  for (const auto& [module, reason] : modules) {
    SCOPED_TRACE(module);
    // The reader gets just this one path to try, so a module installed elsewhere cannot make the
    // decoding succeed.
    Engine::ImageFormats::OiioReaderModule reader({module});
    const std::string message =
        KilnTest::ErrorOf([&] { reader.Decode(dir / "scan.tif", PixelDepth::UInt8); });
    EXPECT_NE(message.find("Could not read image '" + (dir / "scan.tif").string() +
                           "': reading TIF files needs OpenImageIO"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(reason), std::string::npos) << message;
  }
  // The module the program finds reads it.
  EXPECT_EQ(Codecs::Decode(dir / "scan.tif", PixelDepth::UInt8).rgba8,
            (std::vector<std::uint8_t>{128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255, 128, 128,
                                       128, 255}));
}

TEST(ImageCodecs, FileExtensionsAreOursThenThoseOfEveryPictureFormatOpenImageIOReads) {
  const auto& ours = Codecs::FileExtensions();
  // The next check takes the first five entries, which must exist.
  ASSERT_GE(ours.size(), 5u);
  EXPECT_EQ(std::vector(ours.begin(), ours.begin() + 5),
            (std::vector<std::string>{"png", "jpg", "jpeg", "tga", "exr"}));
  // A set drops repeats, so equal sizes mean that no extension occurs twice.
  EXPECT_EQ(std::set(ours.begin(), ours.end()).size(), ours.size()) << "an extension is listed twice";

  // OpenImageIO's list reads "format:ext,ext;format:ext;...". Formats that make pictures out of
  // nothing, or read films, are no resource images.
  std::string list;
  OIIO::getattribute("extension_list", list);
  // Starts with the five extensions checked above, so they belong to the expected set whatever the
  // library's list holds.
  std::set<std::string> theirs{"png", "jpg", "jpeg", "tga", "exr"};
  for (const auto& entry : OIIO::Strutil::splits(list, ";")) {
    // An entry "a:x,y" has format a and the extensions x and y. One without a colon names no
    // extensions and is skipped.
    const auto colon = entry.find(':');
    const std::string format = entry.substr(0, colon);
    if (colon == std::string::npos || format == "null" || format == "term" || format == "ffmpeg") continue;
    for (const auto& extension : OIIO::Strutil::splits(entry.substr(colon + 1), ","))
      theirs.insert(extension);
  }
  // Compared as sets: past the first five the order is free, but a missing extension and an extra
  // one both fail.
  EXPECT_EQ(std::set(ours.begin(), ours.end()), theirs);
}

}  // namespace
