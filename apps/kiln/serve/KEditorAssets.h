#pragma once

#include <span>
#include <string_view>

namespace Quorvel::Kiln {

/// One built file of the editor's page, compiled into the program so that serving the editor
/// needs nothing installed beside it.
struct KEditorAsset {
  /// The URL path, "/index.html" or "/assets/...".
  std::string_view path;
  std::string_view contentType;
  std::string_view content;
};

/// The files of web/editor's build, made by the build from that folder.
std::span<const KEditorAsset> EditorAssets();

}  // namespace Quorvel::Kiln
