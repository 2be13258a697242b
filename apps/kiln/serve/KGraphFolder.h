#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::Kiln {

/// The folder whose graphs (and the images previews are fed) the editor serves. Files are named by
/// their path relative to it, with "/" between folders ("terrain/rock.kiln"). A name from a
/// request is outside input: it must be a plain relative path ending in ".kiln" (for an image, an
/// image format's extension), and the file it names, links followed, must lie inside the folder.
class KGraphFolder {
 public:
  /// What a name stands for.
  enum class KFileKind { Graph, Image };

  /// Throws `Engine::ArgumentException` when `root` is not an existing folder.
  explicit KGraphFolder(const std::filesystem::path& root);

  const std::filesystem::path& Root() const { return root_; }

  /// The graphs (or images) of the folder and its subfolders (hidden folders and node_modules
  /// skipped), sorted. Links that lead outside the folder are left out.
  std::vector<std::string> List(KFileKind kind = KFileKind::Graph) const;

  /// The file a graph (or image) name stands for. Throws `KApiError` 400 for a name that is not a
  /// plain relative ".kiln" (or image) path, 403 when the file or its folder, links followed, lies
  /// outside the folder, and 404 when `mustExist` and there is no such file.
  std::filesystem::path Resolve(std::string_view name, bool mustExist,
                                KFileKind kind = KFileKind::Graph) const;

  /// A name of the form "New Kiln.kiln", "New Kiln 2.kiln", ... that no file has yet.
  std::string FreeName(std::string_view stem) const;

 private:
  bool Inside(const std::filesystem::path& canonical) const;

  std::filesystem::path root_;
};

}  // namespace Quorvel::Kiln
