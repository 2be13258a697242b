#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace Engine {

/// Sample type of a four-channel pixel buffer.
enum class PixelDepth { UInt8, Float32 };

/// Borrowed RGBA pixels: `width * height * 4` samples, rows bottom first as GL stores them, so the
/// first pixel is the bottom-left of the picture (texture coordinate (0, 0)).
struct ImageView {
  int width = 0;
  int height = 0;
  PixelDepth depth = PixelDepth::UInt8;
  std::span<const std::byte> pixels;
  /// Written as one gray channel, the red samples (a map of one value a pixel, carried in RGBA):
  /// gray PNG, JPEG and TGA, and a single `Y` channel in EXR.
  bool gray = false;

  static ImageView Of(int width, int height, std::span<const std::uint8_t> rgba);
  static ImageView Of(int width, int height, std::span<const float> rgba);
};

/// Owned RGBA pixels in the layout of `ImageView`: `rgba8` holds the samples of a `UInt8` image,
/// `rgbaF` those of a `Float32` one; the other stays empty.
struct Image {
  int width = 0;
  int height = 0;
  PixelDepth depth = PixelDepth::UInt8;
  std::vector<std::uint8_t> rgba8;
  std::vector<float> rgbaF;

  ImageView View() const;
};

/// Image files to and from pixel buffers. Files come out upright (the buffer's bottom row is the
/// file's last row) and are read back the same way. Samples are written and read as stored: no
/// colour-space conversion, and alpha is never premultiplied or divided out.
namespace ImageConversion {

/// Largest width or height `Decode` accepts, so a forged header cannot make it allocate without
/// bound.
inline constexpr int kMaxDecodedSide = 8192;

/// Default of `MaxDecodedPixels`: 8192 x 8192, so that the 8K pictures textures are commonly made
/// at still load.
inline constexpr std::uint64_t kDefaultMaxDecodedPixels = std::uint64_t{8192} * 8192;

/// Most pixels `Decode` reads from one file, since a small file can claim a picture of gigabytes:
/// a larger one is refused from its header, before anything of its size is allocated. The
/// environment variable KILN_MAX_IMAGE_PIXELS sets it for a whole process (a positive whole
/// number; anything else leaves the default); `SetMaxDecodedPixels` for the rest of a process.
std::uint64_t MaxDecodedPixels();
void SetMaxDecodedPixels(std::uint64_t pixels);

/// How a PNG is written.
struct PngSettings {
  /// 8 or 16 bits a sample.
  int bitDepth = 8;
  /// zlib's level, 0 (stored) to 9. Level 1 is the default: zlib's own default costs seconds at
  /// 2048 x 2048 for a few percent.
  int level = 1;
};

/// How an OpenEXR file squeezes its lines.
enum class ExrCompression { None, Zip, Piz, Dwaa };

/// How an OpenEXR file is written.
struct ExrSettings {
  /// 32-bit float samples instead of 16-bit (half) ones.
  bool floatSamples = false;
  ExrCompression compression = ExrCompression::None;
  /// The red, green and blue samples are sRGB-encoded colour: they are written decoded to linear
  /// light, which is what every EXR reader takes the samples to be. Alpha is written as it is.
  bool srgbToLinear = false;
};

/// RGBA PNG (gray for a gray view) with the Up filter, 8 or 16 bits a sample. Strips of rows are deflated on
/// every core into one stream. Float samples are clamped to 0..1 and rounded to the depth; 8-bit samples
/// written as 16 bits become v * 257, the same value. Throws `ArgumentException` for a depth or
/// level outside the settings' ranges.
std::vector<std::uint8_t> EncodeToPNGWith(const ImageView& image, const PngSettings& settings);
/// 8-bit PNG at level 1 (`EncodeToPNGWith` with the default settings).
std::vector<std::uint8_t> EncodeToPNG(const ImageView& image);
/// Baseline 8-bit JPEG, colour (gray for a gray view) only: alpha is dropped; `quality` is clamped to 1..100.
std::vector<std::uint8_t> EncodeToJPG(const ImageView& image, int quality = 75);
/// OpenEXR with 16-bit float (half) or 32-bit float samples in R, G, B and A (Y for a gray view),
/// uncompressed unless the settings ask, written on OpenEXR's thread pool; 8-bit samples become value / 255.
std::vector<std::uint8_t> EncodeToEXRWith(const ImageView& image, const ExrSettings& settings);
/// Uncompressed half-float OpenEXR (`EncodeToEXRWith` with the default settings).
std::vector<std::uint8_t> EncodeToEXR(const ImageView& image);
/// Uncompressed 8-bit RGBA TGA (8-bit gray for a gray view), rows bottom first (the format's own default).
/// Throws `ArgumentException` beyond the 65535 pixels a side the format can state.
std::vector<std::uint8_t> EncodeToTGA(const ImageView& image);

/// An animated WebP of `frames` (8-bit RGBA views of one size, shown `frameMilliseconds` each,
/// looping): lossy at `quality` (0..100) with alpha kept. Throws `ArgumentException` for no
/// frames or frames of different sizes, `Exception` when libwebp fails.
std::vector<std::uint8_t> EncodeToAnimatedWebP(std::span<const ImageView> frames, int frameMilliseconds,
                                               float quality = 80);

/// Reads the first image of a file into RGBA of `depth`: gray becomes gray in red, green and blue,
/// and a missing alpha becomes opaque. PNG (8 and 16 bits, any colour type), JPEG (gray, colour,
/// CMYK), EXR (half and float; RGB(A), or luminance) and TGA (raw and run-length, any origin) are
/// told apart by their first bytes (TGA, which has none of its own, by its extension) and read
/// in-process. Every other format OpenImageIO reads goes through its reader module, loaded on the
/// first such file; without the module such a file fails saying that it needs OpenImageIO. Throws `Exception`
/// naming the file when it is missing, is not an image, is damaged or exceeds `kMaxDecodedSide` or
/// `MaxDecodedPixels`; a header claiming more is refused before anything of its size is allocated.
Image Decode(const std::filesystem::path& file, PixelDepth depth);
/// As `Decode`, at the depth that keeps every sample: 8-bit files come out 8-bit, deeper ones
/// (16-bit, half, float) as float.
Image Decode(const std::filesystem::path& file);

/// Extensions of the files `Decode` reads, lower case, most common first: those of our own codecs,
/// then those of the formats Debian's OpenImageIO reads, less films and made-up pictures.
const std::vector<std::string>& FileExtensions();

}  // namespace ImageConversion

}  // namespace Engine
