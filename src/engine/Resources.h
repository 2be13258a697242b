#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ImageCodecs.h"

namespace Engine {

class RenderTexture;
class Texture2D;

/// Packaged resources by path.
///
/// A resource path is relative to a resource root, with '/' between folders. Roots are searched in
/// this order: the ones the host added (`AddRoot`), the folder "Resources" beside the graph file
/// being worked on (`SetGraphFile`), then the built-in resources/ folder of the source tree. The
/// stored form of a path begins "Resources/", the folder every root stands for, so a leading
/// "Resources/" is dropped: "Resources/Textures/Stone" and "Textures/Stone" name the same resource.
/// The last part of a path names a file with or without its extension ("Textures/Stone" finds
/// Textures/Stone.png).
///
/// A path that could leave its root names nothing: empty paths, absolute paths, paths with a ".."
/// part, and paths through links that resolve outside the root. Containment is checked on the
/// resolved path before anything under it is listed or opened.
///
/// Missing, unsuitable and escaping resources load as nothing, never as an exception. A file that
/// exists but cannot be read as the kind asked for also logs one error line. Main thread only.
class Resources {
 public:
  /// Appends a root searched before the graph folder and the built-in root.
  static void AddRoot(const std::filesystem::path& dir);
  /// Removes every root a host added.
  static void ClearRoots();
  /// Makes the folder "Resources" beside `graphFile` a root, replacing an earlier graph file's.
  static void SetGraphFile(const std::filesystem::path& graphFile);
  static void ClearGraphFile();
  static std::optional<std::filesystem::path> GraphFile();
  /// The roots in search order, absolute; roots that do not exist are listed but never match.
  static std::vector<std::filesystem::path> Roots();

  /// The resolved file that `path` names in the first root that has it: the file of that exact
  /// name, else `path` followed by "." and one of `extensions` (tried in their order, letter case
  /// ignored).
  static std::optional<std::filesystem::path> Find(std::string_view path,
                                                   std::span<const std::string> extensions);

  /// As `Find`, in `root` alone: for files a graph names beside itself (another graph it instances).
  static std::optional<std::filesystem::path> FindIn(const std::filesystem::path& root, std::string_view path,
                                                     std::span<const std::string> extensions);

  /// The pixels of the image file `path` names (any format the image codecs read).
  static std::optional<Image> LoadImage(std::string_view path, PixelDepth depth);

  /// File extensions tried for images, most common first.
  static const std::vector<std::string>& ImageExtensions();

  /// The engine object loaded from the resource `path`, or absent. Loading the same file again
  /// gives the same object for as long as it is alive, so what is drawn into a loaded render
  /// texture is seen by everything that loads it. Kinds:
  /// - `RenderTexture`: a render-texture asset (`RenderTextureAsset`) of the updatable kind; a
  ///   plain one is refused with an error line.
  /// - `Texture2D`: an image file of an extension in `ImageExtensions`, upright, linear, without
  ///   mipmaps, named after the file. Files of 8-bit samples load as `RGBA32`, deeper ones (16-bit,
  ///   half, float) as `RGBAFloat` so that nothing they hold is rounded away; gray and RGB gain
  ///   the missing channels as `ImageConversion::Decode` adds them. A file of another extension
  ///   is no texture and loads as nothing without a word.
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path);

  /// `Load<Texture2D>` for a reader that keeps at most `depth`: asked for `UInt8`, a file of deeper
  /// samples is read straight into 8 bits (`RGBA32`), a quarter of the memory of its float form
  /// and without ever holding that form. The same object for the same file and depth while alive.
  static std::shared_ptr<Texture2D> LoadTexture(std::string_view path, PixelDepth depth);

  /// Destroys every object `Load` made and forgets them; the next `Load` reads the files again.
  static void UnloadAll();
};

template <>
std::shared_ptr<RenderTexture> Resources::Load<RenderTexture>(std::string_view path);
template <>
std::shared_ptr<Texture2D> Resources::Load<Texture2D>(std::string_view path);

/// Makes `graphFile`'s resources folder a root while it lives, then restores the previous one.
class GraphFileScope {
 public:
  explicit GraphFileScope(const std::filesystem::path& graphFile);
  ~GraphFileScope();
  GraphFileScope(const GraphFileScope&) = delete;
  GraphFileScope& operator=(const GraphFileScope&) = delete;

 private:
  std::optional<std::filesystem::path> previous_;
};

}  // namespace Engine
