/*
 * Converts paths by text matching alone, without looking at the file system.
 */
#include "nodes/KResourcePath.h"

namespace Quorvel::Kiln {

std::string KResourcePath::FromUserPath(std::string_view path) {
  const std::size_t folder = path.rfind(RESOURCES_FOLDER);
  if (folder == std::string_view::npos) return std::string(path);
  std::string_view result = path.substr(folder);
  const std::size_t lastPart = result.rfind('/') + 1;
  const std::size_t dot = result.rfind('.');
  // The dot must lie in the last part and have something after it: "Resources/a.b/Stone.png" loses
  // ".png", but "Resources/a.b/Stone" and "Resources/Stone." stay whole.
  if (dot != std::string_view::npos && dot >= lastPart && dot + 1 < result.size())
    result = result.substr(0, dot);
  return std::string(result);
}

std::optional<std::string_view> KResourcePath::ToResourcePath(const std::optional<std::string>& stored) {
  if (!stored || !stored->starts_with(RESOURCES_FOLDER)) return std::nullopt;
  // The view points into the caller's string, which must outlive it.
  return std::string_view(*stored).substr(RESOURCES_FOLDER.size());
}

}  // namespace Quorvel::Kiln
