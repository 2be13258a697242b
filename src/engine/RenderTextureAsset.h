#pragma once

#include <filesystem>
#include <string_view>

namespace Engine {

/// Descriptor of a render-texture asset: a small JSON file named "<name>.rtasset.json" under a
/// resource root, loaded by `Resources::Load<RenderTexture>("<folders>/<name>")`:
///
///   {"width": 256, "height": 256, "format": 0, "wrapMode": 1, "filterMode": 1, "updatable": true}
///
/// `format` is a render-texture format number (0, 11, 14, 16 or 28); `wrapMode` is 0 Repeat,
/// 1 Clamp, 2 Mirror or 3 MirrorOnce; `filterMode` is 0 Point, 1 Bilinear or 2 Trilinear.
/// `updatable` marks the kind that code draws into at run time; without it the asset is of the
/// plain kind, which the Output To RT node refuses. Absent members keep the defaults below.
struct RenderTextureAsset {
  static constexpr std::string_view kExtension = "rtasset.json";
  /// Largest width or height a descriptor may ask for.
  static constexpr int kMaxSide = 4096;

  int width = 0;
  int height = 0;
  int format = 0;
  int wrapMode = 1;
  int filterMode = 1;
  bool updatable = false;

  template <class V>
  void VisitStored(V& v) {
    v("width", width);
    v("height", height);
    v("format", format);
    v("wrapMode", wrapMode);
    v("filterMode", filterMode);
    v("updatable", updatable);
  }

  /// Reads and checks the descriptor in `file`. Throws `FormatException` naming the file and the
  /// fault for a malformed or out-of-range descriptor, `Exception` when the file cannot be read.
  static RenderTextureAsset Read(const std::filesystem::path& file);
};

}  // namespace Engine
