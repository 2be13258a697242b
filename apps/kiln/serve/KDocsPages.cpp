/*
 * Looks a requested name up in a listing of the reference folder, or of its samples folder, and
 * reads the match whole into memory together with its content type. Nothing is kept between calls,
 * so a page written again shows its new text at the next lookup.
 */
#include "KDocsPages.h"

#include <system_error>

#include "engine/FileSystem.h"
#include "engine/InstallPaths.h"

namespace Quorvel::Kiln::KDocsPages {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSamples = "samples";

std::string ContentType(const fs::path& file) {
  // Served lets only .md and .png through, so whatever is not Markdown here is a picture.
  return file.extension() == ".md" ? "text/markdown; charset=utf-8" : "image/png";
}

// A page or a picture of the folder itself (or of its samples folder), not a link to elsewhere.
bool Served(const fs::directory_entry& entry) {
  std::error_code error;
  const auto extension = entry.path().extension();
  return (extension == ".md" || extension == ".png") && entry.is_regular_file(error) &&
         !entry.is_symlink(error);
}

}  // namespace

fs::path Folder() { return Engine::InstallPaths::BuiltInResources().parent_path() / "docs" / "nodes"; }

std::optional<KDocsFile> Find(const fs::path& folder, std::string_view name) {
  // "samples/Colors.png" is looked up as "Colors.png" in the samples folder; a name with a further
  // slash equals no file name and finds nothing.
  const bool inSamples = name.starts_with(std::string(kSamples) + "/");
  const std::string_view fileName = inSamples ? name.substr(kSamples.size() + 1) : name;
  const fs::path dir = inSamples ? folder / kSamples : folder;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string() != fileName || !Served(*it)) continue;
    try {
      return KDocsFile{Engine::File::ReadAllText(it->path()), ContentType(it->path())};
    } catch (const std::exception&) {
      // A file that was listed but cannot be read counts as not found.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace Quorvel::Kiln::KDocsPages
