/*
 * Turns a small JSON file into a descriptor whose numbers are range-checked, so that callers can
 * cast them to enums.
 */
#include "engine/RenderTextureAsset.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/JsonFields.h"

namespace Engine {

namespace {

// A descriptor is a handful of numbers; anything larger is not one.
constexpr std::uintmax_t kMaxFileSize = 64 * 1024;

void Check(bool ok, const char* fault) {
  if (!ok) throw FormatException(fault);
}

}  // namespace

RenderTextureAsset RenderTextureAsset::Read(const std::filesystem::path& file) {
  try {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // A failed size query passes this check, which leaves ReadAllText to report the problem.
    Check(error || size <= kMaxFileSize, "The file is too large for a render-texture descriptor.");
    const Json::Value json = Json::Parse(File::ReadAllText(file));
    Check(json.is_object(), "Expected an object.");
    RenderTextureAsset asset;
    Json::FromJson(json, asset);
    constexpr std::array kFormats{0, 11, 14, 16, 28};
    // Width and height default to 0, so a descriptor that omits either one fails here.
    Check(asset.width >= 1 && asset.width <= kMaxSide && asset.height >= 1 && asset.height <= kMaxSide,
          "Width and height must lie within 1..4096.");
    Check(std::ranges::find(kFormats, asset.format) != kFormats.end(),
          "Format must be one of 0, 11, 14, 16, 28.");
    Check(asset.wrapMode >= 0 && asset.wrapMode <= 3, "Wrap mode must lie within 0..3.");
    Check(asset.filterMode >= 0 && asset.filterMode <= 2, "Filter mode must lie within 0..2.");
    return asset;
  } catch (const FormatException& e) {
    // Only format faults gain the file's path here; other exceptions pass through unchanged.
    throw FormatException("Render-texture descriptor '" + file.string() + "': " + e.what());
  }
}

}  // namespace Engine
