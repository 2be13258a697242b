/*
 * Maps the names that requests use to files below one root folder, and lists the names on offer. A
 * name passes two stages in `Resolve`: `CheckName` judges the text alone, then the file system is
 * asked where the path really leads once links are followed. `List` sends its finds through
 * `Resolve` too, so it offers only names that a request could ask for at that moment. Refusals are
 * `KApiError`s whose status tells a bad name, a missing file and a place outside the root apart.
 */
#include "KGraphFolder.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "KApiError.h"
#include "engine/Exceptions.h"
#include "engine/ImageCodecs.h"
#include "graph/KGraphFile.h"

namespace Quorvel::Kiln {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNameLength = 1024;
// Listing a large tree (a home folder, say) stops here rather than walking it whole.
constexpr std::size_t kMaxListed = 2000;
constexpr int kMaxDepth = 6;

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool IsGraph(std::string_view name) { return EndsWith(name, KGraphFile::kExtension); }

bool IsImage(std::string_view name) {
  const auto dot = name.rfind('.');
  // The last dot must belong to the file name: in "a.png/b" it belongs to a folder, so that is no
  // image.
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return false;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::ranges::find(Engine::ImageConversion::FileExtensions(), extension) !=
         Engine::ImageConversion::FileExtensions().end();
}

// Relative paths with plain components only: no "..", ".", empty parts, backslashes or control
// characters, so that the name means the same to every layer that reads it.
void CheckName(std::string_view name, KGraphFolder::KFileKind kind) {
  auto refuse = [&](const std::string& why) {
    // Control characters are shown escaped: a NUL would end the message where it stands.
    std::string shown;
    for (unsigned char c : name.substr(0, 200)) {
      if (c < 0x20 || c == 0x7f) {
        static constexpr char kHex[] = "0123456789abcdef";
        // The two hex digits are the byte's high and low halves, so 0x1b is shown as \x1b.
        shown += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
      } else {
        shown += static_cast<char>(c);
      }
    }
    throw KApiError(400, "'" + shown + "' is not " +
                             (kind == KGraphFolder::KFileKind::Graph ? "a graph" : "an image") +
                             " name: " + why + ".");
  };
  // `refuse` does not return, so each check may rely on those before it; `name.front()` below
  // needs the name to be non-empty.
  if (name.empty()) refuse("it is empty");
  if (name.size() > kMaxNameLength) refuse("it is too long");
  if (kind == KGraphFolder::KFileKind::Graph && !IsGraph(name)) refuse("it does not end in .kiln");
  if (kind == KGraphFolder::KFileKind::Image && !IsImage(name))
    refuse("it does not end in the extension of an image format kiln reads");
  if (name.front() == '/') refuse("it is an absolute path");
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == 0x7f)
      refuse("it holds a forbidden character");
  std::size_t start = 0;
  // Walks the parts between slashes. For "a/b.kiln" the parts end at 1 and 8, and the next start,
  // 9, is past the size and ends the loop. In "a//b.kiln" the second part is empty and is refused.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty()) refuse("it has an empty folder name");
    if (part == "." || part == "..") refuse("it leaves its folder");
    if (part.size() > NAME_MAX)
      refuse("a folder or file name in it is longer than " + std::to_string(NAME_MAX) + " bytes");
    start = end + 1;
  }
}

}  // namespace

KGraphFolder::KGraphFolder(const fs::path& root) {
  std::error_code error;
  // Links in the root are resolved once here, because `Inside` compares it with canonical paths.
  root_ = fs::canonical(root, error);
  if (error || !fs::is_directory(root_))
    throw Engine::ArgumentException("'" + root.string() + "' is not a folder.");
}

// Compares whole path components, not characters, so with the root /srv/a the path /srv/ab is
// outside. The argument must be canonical, as a link or ".." in it would not be followed. The root
// itself counts as inside.
bool KGraphFolder::Inside(const fs::path& canonical) const {
  auto [rootEnd, pathIt] = std::mismatch(root_.begin(), root_.end(), canonical.begin(), canonical.end());
  return rootEnd == root_.end();
}

std::vector<std::string> KGraphFolder::List(KFileKind kind) const {
  std::vector<std::string> names;
  std::error_code error;
  fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, error), end;
  // The limit applies in the order the folders are walked, and sorting comes afterwards, so a
  // cut-off list is not the alphabetically first part.
  for (; !error && it != end && names.size() < kMaxListed; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    const std::string leaf = entry.path().filename().string();
    if (entry.is_directory(error) && !entry.is_symlink(error)) {
      // Entries directly in the root have depth 0. A folder at depth 6 is not entered, so files
      // are found at most six folders down.
      if (leaf.starts_with(".") || leaf == "node_modules" || it.depth() >= kMaxDepth)
        it.disable_recursion_pending();
      continue;
    }
    if (!(kind == KFileKind::Graph ? IsGraph(leaf) : IsImage(leaf))) continue;
    const std::string name = fs::relative(entry.path(), root_, error).generic_string();
    if (error) break;
    try {
      Resolve(name, true, kind);
      names.push_back(name);
    } catch (const KApiError&) {
      // A link out of the folder or a name that could not be asked for is not offered.
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

fs::path KGraphFolder::Resolve(std::string_view name, bool mustExist, KFileKind kind) const {
  CheckName(name, kind);
  const std::string what = kind == KFileKind::Graph ? "graph" : "image";
  const fs::path file = root_ / fs::path(std::string(name));
  std::error_code error;
  // The folder must exist and lie inside, links followed; the file itself, when it exists, too.
  const fs::path folder = fs::canonical(file.parent_path(), error);
  if (error) throw KApiError(404, "No folder holds the " + what + " '" + std::string(name) + "'.");
  if (!Inside(folder))
    throw KApiError(403, "The " + what + " '" + std::string(name) + "' lies outside the served folder.");
  // `symlink_status` looks at the link itself, so a link with no target counts as existing and is
  // refused when `canonical` fails, instead of passing for a free name to write through.
  const bool exists = fs::exists(fs::symlink_status(file, error));
  if (exists) {
    const fs::path target = fs::canonical(file, error);
    if (error || !Inside(target))
      throw KApiError(403, "The " + what + " '" + std::string(name) + "' lies outside the served folder.");
    if (!fs::is_regular_file(target)) throw KApiError(400, "'" + std::string(name) + "' is not a file.");
  } else if (mustExist) {
    throw KApiError(404, "There is no " + what + " '" + std::string(name) + "'.");
  }
  // The folder is canonical but the last part stays as asked, so a linked file is returned as the
  // link and not as its target.
  return folder / file.filename();
}

// Numbering starts with the second try: "Plate" gives "Plate.kiln", then "Plate 2.kiln". A link
// without a target counts as taken, which matches how `Resolve` sees it.
std::string KGraphFolder::FreeName(std::string_view stem) const {
  for (int n = 1;; ++n) {
    std::string name(stem);
    if (n > 1) (name += ' ') += std::to_string(n);
    name += KGraphFile::kExtension;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(root_ / name, error))) return name;
  }
}

}  // namespace Quorvel::Kiln
