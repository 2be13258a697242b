/*
 * Turns the names a user types for formats, EXR compressions and bit depths into encoder settings.
 * Names match exactly, so "PNG" finds nothing.
 */
#include "nodes/outputs/KImageFormats.h"

#include <algorithm>
#include <array>

namespace Quorvel::Kiln {

namespace {

constexpr std::array<std::string_view, 2> kPngDepths = {"8", "16"};
constexpr std::array<std::string_view, 1> kEightBits = {"8"};
constexpr std::array<std::string_view, 2> kExrDepths = {"16f", "32f"};

}  // namespace

// Compares whole strings: an EXR holds "16f" but not "16", and a PNG the reverse.
bool KImageFormat::Holds(std::string_view depth) const {
  return std::ranges::find(depths, depth) != depths.end();
}

std::optional<KImageFormat> FindImageFormat(std::string_view name) {
  // Each entry's span points at a constant array above, which lives as long as the program, so a
  // returned copy stays valid.
  static const std::array<KImageFormat, 4> kFormats = {{{"png", KImageExtension::PNG, kPngDepths},
                                                        {"jpg", KImageExtension::JPG, kEightBits},
                                                        {"exr", KImageExtension::EXR, kExrDepths},
                                                        {"tga", KImageExtension::TGA, kEightBits}}};
  for (const KImageFormat& format : kFormats)
    if (format.name == name) return format;
  return std::nullopt;
}

std::optional<Engine::ImageConversion::ExrCompression> FindExrCompression(std::string_view name) {
  using Engine::ImageConversion::ExrCompression;
  if (name == "none") return ExrCompression::None;
  if (name == "zip") return ExrCompression::Zip;
  if (name == "piz") return ExrCompression::Piz;
  if (name == "dwaa") return ExrCompression::Dwaa;
  return std::nullopt;
}

// Sets both formats' fields whatever the file is: "16f" gives an 8-bit PNG setting and half-float
// EXR samples. Quality and compression pass through.
KImageEncoding WithDepth(KImageEncoding encoding, std::string_view depth) {
  encoding.png.bitDepth = depth == "16" ? 16 : 8;
  encoding.exr.floatSamples = depth == "32f";
  return encoding;
}

}  // namespace Quorvel::Kiln
