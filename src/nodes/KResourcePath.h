#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Quorvel::Kiln {

/// Stored paths of packaged resources: "Resources/" followed by the resource path, without the
/// file's extension ("Resources/Textures/Stone").
struct KResourcePath {
  static constexpr std::string_view RESOURCES_FOLDER = "Resources/";

  /// The stored form of a path the user chose: `path` from its last "Resources/" on, with the
  /// extension of its last part dropped; `path` unchanged when it has no "Resources/".
  static std::string FromUserPath(std::string_view path);

  /// The resource path a stored value names: what follows "Resources/", or nothing when the
  /// value is absent, empty or does not begin with it.
  static std::optional<std::string_view> ToResourcePath(const std::optional<std::string>& stored);
};

}  // namespace Quorvel::Kiln
