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

/// The files of web/editor's build, made by the build from that folder; none in a build made
/// without the page.
std::span<const KEditorAsset> EditorAssets();

/// What kiln serve says, once on start and for every page request, when it has no page.
inline constexpr std::string_view kNoEditorPage =
    "This build of kiln has no editor page (it was built with KILN_BUILD_EDITOR=OFF); only the JSON "
    "API under /api/ is served.";

}  // namespace Quorvel::Kiln
