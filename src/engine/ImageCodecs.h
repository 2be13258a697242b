#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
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

/// 8-bit PNG at zlib level 1 with the Up filter (the default level costs seconds at 2048 x 2048,
/// and so do 16-bit samples: EXR is the format that keeps float precision). Float samples are
/// clamped to 0..1 and rounded.
std::vector<std::uint8_t> EncodeToPNG(const ImageView& image);
/// Baseline 8-bit JPEG, colour only (alpha is dropped); `quality` is clamped to 1..100.
std::vector<std::uint8_t> EncodeToJPG(const ImageView& image, int quality = 75);
/// OpenEXR with 16-bit float (half) samples, uncompressed; 8-bit samples become value / 255.
std::vector<std::uint8_t> EncodeToEXR(const ImageView& image);
/// Uncompressed 8-bit RGBA TGA.
std::vector<std::uint8_t> EncodeToTGA(const ImageView& image);

/// Reads the first image of any file OpenImageIO reads into RGBA of `depth`: gray becomes gray in
/// red, green and blue, and a missing alpha becomes opaque. Throws `Exception` naming the file
/// when it is missing, is not an image, is damaged or exceeds `kMaxDecodedSide`.
Image Decode(const std::filesystem::path& file, PixelDepth depth);

}  // namespace ImageConversion

}  // namespace Engine
