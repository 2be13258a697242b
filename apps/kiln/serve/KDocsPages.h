#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvel::Kiln {

/// The node reference `kiln docs` writes (docs/nodes: a Markdown page and a picture per kind, and
/// the sample pictures), served read-only to the editor.
namespace KDocsPages {

/// One file of the reference.
struct KDocsFile {
  std::string content;
  /// "text/markdown; charset=utf-8" or "image/png".
  std::string contentType;
};

/// The reference beside the built-in resources: <datadir>/kiln/docs/nodes when installed, else the
/// source tree's docs/nodes.
std::filesystem::path Folder();

/// The file of that name in `folder` ("Blend.md", "Blend.png", "samples/Colors.png"), or none. The
/// name is only ever compared with the names of the files the folder holds, so a name that would
/// lead elsewhere ("../x", an absolute path, a link out) finds nothing.
std::optional<KDocsFile> Find(const std::filesystem::path& folder, std::string_view name);

}  // namespace KDocsPages

}  // namespace Quorvel::Kiln
