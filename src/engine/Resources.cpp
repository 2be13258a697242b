/*
 * Turns a stored resource path into a file under one of several roots and loads it as an image,
 * texture or render texture. A lookup reduces the path to a root-relative one, then tries the
 * roots in order until one holds a match; the texture loaders keep their result in a map keyed by
 * the resolved file. Roots, graph file and maps share one process-wide state, which has no lock. A
 * path without a match gives an empty result silently, while a decoding or descriptor error is
 * logged and gives an empty result too.
 */
#include "engine/Resources.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/Exceptions.h"
#include "engine/InstallPaths.h"
#include "engine/Log.h"
#include "engine/RenderTextureAsset.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"

namespace Engine {

namespace fs = std::filesystem;

namespace {

struct RootState {
  std::vector<fs::path> hostRoots;
  std::optional<fs::path> graphFile;
  /// Loaded objects by resolved file.
  std::map<fs::path, std::shared_ptr<RenderTexture>> renderTextures;
  std::map<fs::path, std::shared_ptr<Texture2D>> textures;
  // Textures decoded as UInt8, kept apart because the key is the file alone: in one map, a request
  // for one depth could return the other.
  std::map<fs::path, std::shared_ptr<Texture2D>> narrowTextures;
};

RootState& State() {
  static RootState state;
  return state;
}

/// `path` as a relative path without the stored "Resources/" prefix, or nothing when it could
/// leave its root.
std::optional<fs::path> RootRelative(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
  fs::path relative;
  bool first = true;
  // "Resources/Textures/./wood" becomes "Textures/wood". Only the very first part can be the
  // stored prefix, so "Resources/Resources/a" keeps its second "Resources".
  for (const fs::path& part : fs::path(path)) {
    const bool storedPrefix = first && part == "Resources";
    first = false;
    // Refused even where the path as a whole would stay inside, as in "a/../b".
    if (part == "..") return std::nullopt;
    if (storedPrefix || part == "." || part.empty()) continue;
    relative /= part;
  }
  if (relative.empty() || !relative.has_filename()) return std::nullopt;
  return relative;
}

// Static because callers receive a reference and pass it on as a span, which owns nothing.
const std::vector<std::string>& DescriptorExtension() {
  static const std::vector<std::string> extension{std::string(RenderTextureAsset::kExtension)};
  return extension;
}

std::optional<RenderTextureAsset> ReadDescriptor(const fs::path& file) {
  try {
    return RenderTextureAsset::Read(file);
  } catch (const Exception& e) {
    Debug::LogError(e.what());
    return std::nullopt;
  }
}

/// The asset's name: its file name without the descriptor's extension.
std::string AssetName(const fs::path& file) {
  std::string name = file.filename().string();
  // `stem()` would strip only ".json" and leave "Glow.rtasset" for "Glow.rtasset.json".
  std::string suffix(1, '.');
  suffix += RenderTextureAsset::kExtension;
  if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
  return name;
}

// The lambda takes unsigned char because `std::tolower` is undefined for negative values, which a
// plain char above 127 can be.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool HasImageExtension(const fs::path& file) {
  const std::string extension = file.extension().string();
  if (extension.size() < 2) return false;
  return std::ranges::any_of(Resources::ImageExtensions(), [&](const std::string& known) {
    return EqualIgnoringCase(std::string_view(extension).substr(1), known);
  });
}

// Compares whole path components, so "/a/bc" is not within "/a/b". Both paths must be canonical,
// or links and ".." would defeat the test.
bool Within(const fs::path& root, const fs::path& path) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

/// Rank of `file` as a match for `name`: 0 for the exact name, 1 + the index of its extension,
/// or nothing.
std::optional<std::size_t> MatchRank(const std::string& file, const std::string& name,
                                     std::span<const std::string> extensions) {
  if (file == name) return 0;
  // The extension is everything after the name and one dot: "wood" matches "wood.PNG" and can
  // match "wood.rtasset.json", but not "wood.old.png" unless "old.png" is listed. The name itself
  // is case-sensitive.
  if (file.size() <= name.size() + 1 || file.compare(0, name.size(), name) != 0 || file[name.size()] != '.')
    return std::nullopt;
  const std::string_view extension = std::string_view(file).substr(name.size() + 1);
  for (std::size_t i = 0; i < extensions.size(); ++i)
    if (EqualIgnoringCase(extension, extensions[i])) return i + 1;
  return std::nullopt;
}

std::optional<fs::path> FindUnder(const fs::path& root, const fs::path& relative,
                                  std::span<const std::string> extensions) {
  std::error_code error;
  const fs::path realRoot = fs::canonical(root, error);
  if (error) return std::nullopt;
  const fs::path folder = fs::canonical(realRoot / relative.parent_path(), error);
  // Checked after links are resolved, so a linked folder that leads out of the root is refused.
  if (error || !Within(realRoot, folder) || !fs::is_directory(folder, error)) return std::nullopt;

  const std::string name = relative.filename().string();
  std::vector<std::pair<std::size_t, std::string>> candidates;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string file = it->path().filename().string();
    if (auto rank = MatchRank(file, name, extensions)) candidates.emplace_back(*rank, std::move(file));
  }
  // Sorts by rank, then by file name, so the choice does not depend on the order in which the
  // directory lists its entries.
  std::ranges::sort(candidates);
  for (const auto& [rank, file] : candidates) {
    // Each candidate is resolved in turn; a directory, a broken link or a link leaving the root is
    // passed over for the next one. The resolved path is returned, so a link and its target share
    // one cache entry.
    const fs::path real = fs::canonical(folder / file, error);
    if (!error && Within(realRoot, real) && fs::is_regular_file(real, error)) return real;
  }
  return std::nullopt;
}

}  // namespace

void Resources::AddRoot(const fs::path& dir) { State().hostRoots.push_back(fs::absolute(dir)); }

void Resources::ClearRoots() { State().hostRoots.clear(); }

void Resources::SetGraphFile(const fs::path& graphFile) { State().graphFile = fs::absolute(graphFile); }

void Resources::ClearGraphFile() { State().graphFile.reset(); }

std::optional<fs::path> Resources::GraphFile() { return State().graphFile; }

// Earlier roots win: the host's in the order added, then "Resources" beside the graph file, then
// the built-in ones. The list is rebuilt on each call, so a root change affects the next lookup.
std::vector<fs::path> Resources::Roots() {
  std::vector<fs::path> roots = State().hostRoots;
  if (State().graphFile) roots.push_back(State().graphFile->parent_path() / "Resources");
  roots.push_back(InstallPaths::BuiltInResources());
  return roots;
}

std::optional<fs::path> Resources::Find(std::string_view path, std::span<const std::string> extensions) {
  const auto relative = RootRelative(path);
  if (!relative) return std::nullopt;
  for (const fs::path& root : Roots())
    if (auto file = FindUnder(root, *relative, extensions)) return file;
  return std::nullopt;
}

std::optional<fs::path> Resources::FindIn(const fs::path& root, std::string_view path,
                                          std::span<const std::string> extensions) {
  const auto relative = RootRelative(path);
  if (!relative) return std::nullopt;
  return FindUnder(root, *relative, extensions);
}

// Decodes afresh on every call; nothing is cached.
std::optional<Image> Resources::LoadImage(std::string_view path, PixelDepth depth) {
  const auto file = Find(path, ImageExtensions());
  if (!file) return std::nullopt;
  try {
    return ImageConversion::Decode(*file, depth);
  } catch (const Exception& e) {
    Debug::LogError(e.what());
    return std::nullopt;
  }
}

const std::vector<std::string>& Resources::ImageExtensions() { return ImageConversion::FileExtensions(); }

template <>
std::shared_ptr<RenderTexture> Resources::Load<RenderTexture>(std::string_view path) {
  const auto file = Find(path, DescriptorExtension());
  if (!file) return nullptr;
  auto& loaded = State().renderTextures;
  // An entry whose object was destroyed elsewhere counts as a miss, and the new texture replaces
  // it below.
  if (auto it = loaded.find(*file); it != loaded.end() && Object::IsAlive(it->second)) return it->second;

  const auto asset = ReadDescriptor(*file);
  if (!asset) return nullptr;
  if (!asset->updatable) {
    Debug::LogError("Render-texture asset '" + file->string() +
                    "' is of the plain kind; only an updatable one (\"updatable\": true) can be drawn into.");
    return nullptr;
  }
  auto texture = std::make_shared<RenderTexture>(asset->width, asset->height, 0,
                                                 static_cast<RenderTextureFormat>(asset->format));
  texture->SetWrapMode(static_cast<TextureWrapMode>(asset->wrapMode));
  texture->SetFilterMode(static_cast<FilterMode>(asset->filterMode));
  texture->SetName(AssetName(*file));
  loaded[*file] = texture;
  return texture;
}

namespace {

std::shared_ptr<Texture2D> LoadTextureInto(std::map<fs::path, std::shared_ptr<Texture2D>>& loaded,
                                           std::string_view path, std::optional<PixelDepth> depth) {
  const auto file = Resources::Find(path, Resources::ImageExtensions());
  // An exact name matches whatever its extension, so a path such as "notes.txt" can reach this
  // point; it is turned away before decoding, without a log entry.
  if (!file || !HasImageExtension(*file)) return nullptr;
  if (auto it = loaded.find(*file); it != loaded.end() && Object::IsAlive(it->second)) return it->second;

  std::shared_ptr<Texture2D> texture;
  try {
    texture =
        Texture2D::FromImage(depth ? ImageConversion::Decode(*file, *depth) : ImageConversion::Decode(*file));
  } catch (const Exception& e) {
    Debug::LogError(e.what());
    return nullptr;
  }
  texture->SetName(file->stem().string());
  loaded[*file] = texture;
  return texture;
}

}  // namespace

template <>
std::shared_ptr<Texture2D> Resources::Load<Texture2D>(std::string_view path) {
  return LoadTextureInto(State().textures, path, std::nullopt);
}

std::shared_ptr<Texture2D> Resources::LoadTexture(std::string_view path, PixelDepth depth) {
  // Float32 shares the map and the depthless decoding of `Load<Texture2D>`; every other depth is
  // loaded as UInt8.
  if (depth == PixelDepth::Float32) return Load<Texture2D>(path);
  return LoadTextureInto(State().narrowTextures, path, PixelDepth::UInt8);
}

// Destroys the objects rather than just dropping them, so handles held elsewhere stay valid but
// report `IsDestroyed()`. The maps are cleared afterwards, and later loads read the files again.
void Resources::UnloadAll() {
  for (auto& [file, texture] : State().renderTextures) Object::DestroyImmediate(texture);
  for (auto* textures : {&State().textures, &State().narrowTextures}) {
    for (auto& [file, texture] : *textures) Object::DestroyImmediate(texture);
    textures->clear();
  }
  State().renderTextures.clear();
}

// The previous graph file is saved in the initialiser, before the body replaces it. Scopes nest,
// provided they end in reverse order.
GraphFileScope::GraphFileScope(const fs::path& graphFile) : previous_(Resources::GraphFile()) {
  Resources::SetGraphFile(graphFile);
}

GraphFileScope::~GraphFileScope() {
  if (previous_)
    Resources::SetGraphFile(*previous_);
  else
    Resources::ClearGraphFile();
}

}  // namespace Engine
