#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ImageCodecs.h"

/// The codecs behind `ImageConversion`, one source file per format, and what they share. Encoders
/// take a checked view; decoders take a file the caller found to be a regular file of their format
/// and throw `Exception` through `ThrowUnreadable`.
namespace Engine::ImageFormats {

/// Depth a decoder delivers: the one asked for, or with none the file's own (8-bit samples stay
/// 8-bit, deeper ones become float).
using DepthRequest = std::optional<PixelDepth>;

std::vector<std::uint8_t> EncodePng(const ImageView& image, const ImageConversion::PngSettings& settings);
std::vector<std::uint8_t> EncodeJpg(const ImageView& image, int quality);
std::vector<std::uint8_t> EncodeExr(const ImageView& image, const ImageConversion::ExrSettings& settings);
std::vector<std::uint8_t> EncodeTga(const ImageView& image);

Image DecodePng(const std::filesystem::path& file, DepthRequest depth);
Image DecodeJpg(const std::filesystem::path& file, DepthRequest depth);
Image DecodeExr(const std::filesystem::path& file, DepthRequest depth);
Image DecodeTga(const std::filesystem::path& file, DepthRequest depth);
/// Every other format, through the OpenImageIO reader module (see `OiioReaderModule`).
Image DecodeOther(const std::filesystem::path& file, DepthRequest depth);

/// Throws the `Exception` every decoder raises: "Could not read image '<file>': <reason>".
[[noreturn]] void ThrowUnreadable(const std::filesystem::path& file, const std::string& reason);

/// Refuses a picture without pixels or wider or taller than `ImageConversion::kMaxDecodedSide`.
/// Decoders call it on the header's figures, before they allocate anything of the picture's size.
void CheckDecodedSize(const std::filesystem::path& file, std::int64_t width, std::int64_t height);

/// Throws `ArgumentException` unless `image` holds `width * height` RGBA samples of its depth.
void CheckView(const ImageView& image);

/// `value` clamped to 0..1 and rounded to 8 bits; NaN becomes 0.
inline std::uint8_t Quantize(float value) {
  const float v = value > 0 ? (value < 1 ? value : 1.0f) : 0.0f;
  return static_cast<std::uint8_t>(v * 255 + 0.5f);
}

/// A 16-bit sample rounded to 8 bits.
inline std::uint8_t Narrow16(unsigned value) {
  return static_cast<std::uint8_t>((value * 255u + 32767u) / 65535u);
}

/// Runs `body(0) .. body(count - 1)` on up to one thread per core, the calling thread among them,
/// and returns when all are done. The first exception a call throws is rethrown here; calls not
/// yet started by then are skipped.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& body);

/// A decoded picture in buffer order (bottom row first) at the depth asked for. 8-bit samples are
/// widened as v / 255, 16-bit ones as v / 65535; float ones are narrowed with `Quantize`.
Image FromRgba8(int width, int height, std::vector<std::uint8_t> rgba, DepthRequest depth);
Image FromRgba16(int width, int height, const std::vector<std::uint16_t>& rgba, DepthRequest depth);
Image FromRgbaF(int width, int height, std::vector<float> rgba, DepthRequest depth);

}  // namespace Engine::ImageFormats
