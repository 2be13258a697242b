// The web build's PNG and JPEG codecs: stb_image and stb_image_write, header-only, in place of
// libpng and libjpeg (which emscripten would have to fetch). OpenEXR and WebP have no such form
// here; asking for them says so.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/Exceptions.h"
#include "engine/ImageCodecs.h"
#include "engine/image/ImageFormats.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace Engine::ImageFormats {

namespace {

/// 8-bit rows, top first, of a view (bottom row first), with the first `channels` samples of each
/// pixel: one for gray, three for RGB, four for RGBA. Float samples are quantized.
std::vector<std::uint8_t> TopFirst8(const ImageView& image, int channels) {
  const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
  std::vector<std::uint8_t> out(w * h * channels);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.pixels.data());
  const auto* floats = reinterpret_cast<const float*>(image.pixels.data());
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        const std::size_t from = ((h - 1 - y) * w + x) * 4 + c;
        out[(y * w + x) * channels + c] =
            image.depth == PixelDepth::UInt8 ? bytes[from] : Quantize(floats[from]);
      }
  return out;
}

void Append(void* context, void* data, int size) {
  auto& out = *static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

std::vector<std::uint8_t> ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) ThrowUnreadable(file, std::strerror(errno));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct StbFree {
  void operator()(void* pixels) const { stbi_image_free(pixels); }
};

/// Decodes a PNG or JPEG file as RGBA, bottom row first; 16-bit PNG samples stay 16-bit.
Image Decode(const std::filesystem::path& file, DepthRequest depth, const char* format) {
  const std::vector<std::uint8_t> bytes = ReadWhole(file);
  const auto* data = bytes.data();
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &channels))
    ThrowUnreadable(file, std::string(format) + ": " + stbi_failure_reason());
  CheckDecodedSize(file, w, h);
  const std::size_t rowSamples = static_cast<std::size_t>(w) * 4;
  if (stbi_is_16_bit_from_memory(data, length)) {
    const std::unique_ptr<stbi_us, StbFree> pixels(
        stbi_load_16_from_memory(data, length, &w, &h, &channels, 4));
    if (!pixels) ThrowUnreadable(file, std::string(format) + ": " + stbi_failure_reason());
    std::vector<std::uint16_t> rgba(rowSamples * h);
    for (int y = 0; y < h; ++y)
      std::memcpy(rgba.data() + (h - 1 - y) * rowSamples, pixels.get() + y * rowSamples, rowSamples * 2);
    return FromRgba16(w, h, rgba, depth);
  }
  const std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, length, &w, &h, &channels, 4));
  if (!pixels) ThrowUnreadable(file, std::string(format) + ": " + stbi_failure_reason());
  std::vector<std::uint8_t> rgba(rowSamples * h);
  for (int y = 0; y < h; ++y)
    std::memcpy(rgba.data() + (h - 1 - y) * rowSamples, pixels.get() + y * rowSamples, rowSamples);
  return FromRgba8(w, h, std::move(rgba), depth);
}

[[noreturn]] void NotInWebBuild(const std::string& what) {
  throw ArgumentException(what + " is not available in the web build: write PNG, JPG or TGA.", "format");
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const ImageView& image, const ImageConversion::PngSettings& settings) {
  CheckView(image);
  if (settings.bitDepth != 8) NotInWebBuild("A " + std::to_string(settings.bitDepth) + "-bit PNG");
  const int channels = image.gray ? 1 : 4;
  const std::vector<std::uint8_t> rows = TopFirst8(image, channels);
  std::vector<std::uint8_t> out;
  // stb's least effort (its level 5) for zlib's fast levels, and one filter for every row instead
  // of trying all five on each: the showcase's three 1024 x 1024 outputs in 285 ms instead of
  // 370, in files at most 6 % larger.
  const bool fast = settings.level <= 2;
  stbi_write_png_compression_level = fast ? 5 : std::max(5, settings.level);
  stbi_write_force_png_filter = fast ? 4 : -1;
  if (!stbi_write_png_to_func(Append, &out, image.width, image.height, channels, rows.data(),
                              image.width * channels))
    throw Exception("Could not encode PNG.");
  return out;
}

std::vector<std::uint8_t> EncodeJpg(const ImageView& image, int quality) {
  CheckView(image);
  const int channels = image.gray ? 1 : 3;
  const std::vector<std::uint8_t> rows = TopFirst8(image, channels);
  std::vector<std::uint8_t> out;
  if (!stbi_write_jpg_to_func(Append, &out, image.width, image.height, channels, rows.data(), quality))
    throw Exception("Could not encode JPEG.");
  return out;
}

std::vector<std::uint8_t> EncodeExr(const ImageView&, const ImageConversion::ExrSettings&) {
  NotInWebBuild("OpenEXR");
}

Image DecodePng(const std::filesystem::path& file, DepthRequest depth) { return Decode(file, depth, "PNG"); }
Image DecodeJpg(const std::filesystem::path& file, DepthRequest depth) { return Decode(file, depth, "JPEG"); }
Image DecodeExr(const std::filesystem::path& file, DepthRequest) {
  ThrowUnreadable(file, "OpenEXR files cannot be read in the web build.");
}

}  // namespace Engine::ImageFormats

namespace Engine::ImageConversion {

std::vector<std::uint8_t> EncodeToAnimatedWebP(std::span<const ImageView>, int, float) {
  throw ArgumentException("Animated WebP is not available in the web build.", "format");
}

}  // namespace Engine::ImageConversion
