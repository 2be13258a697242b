#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "graph/KParameters.h"

namespace Quorvel::Kiln::Cli {

/// Where one channel of an exported file comes from: a component of a usage's map, turned to
/// 1 - value when `invert`, or a constant.
struct ExportChannel {
  std::optional<KTextureUsage> usage;
  /// 0 to 3: red, green, blue, alpha of the map (a gray map carries its value in red, green and blue).
  int component = 0;
  bool invert = false;
  float constant = 0;
};

/// One file of a profile: its id, its name pattern ({graph} is the graph's file name without
/// ".kiln") and its 1 (gray), 3 (RGB) or 4 (RGBA) channels.
struct ExportFile {
  std::string id;
  std::string name;
  std::vector<ExportChannel> channels;
  /// 8 or 16 bits a sample.
  int bitDepth = 8;
};

/// How a game engine wants a material's maps packed into files, read from a profile file
/// (Kiln/Profiles/<name>.json in the resource roots):
///
///   {"title": "...", "files": [{"id": "orm", "name": "{graph}_ORM",
///     "channels": ["ambient-occlusion", "roughness.r", {"from": "normal.g", "invert": true}, {"constant":
///     1}]}],
///    "gltf": {"metallicRoughnessTexture": "orm", ...}}
///
/// A channel names a usage as `--usage` does, with ".r", ".g", ".b" or ".a" for a component (red
/// when none is given). "gltf" maps glTF material textures (baseColorTexture,
/// metallicRoughnessTexture, occlusionTexture, normalTexture, emissiveTexture) to file ids.
struct ExportProfile {
  std::string name;
  std::string title;
  std::vector<ExportFile> files;
  std::map<std::string, std::string> gltf;
  std::filesystem::path source;

  /// The file of `id`, or null.
  const ExportFile* File(const std::string& id) const;
};

/// Reads a profile file. Throws `Engine::Exception` naming the file and what is wrong in it.
ExportProfile ReadProfile(const std::filesystem::path& file);
/// Every profile of the resource roots, by name; a profile of an earlier root hides one of the
/// same name in a later root. Files that cannot be read are skipped and said in `problems`.
std::vector<ExportProfile> AvailableProfiles(std::vector<std::string>& problems);
/// The profile `nameOrFile` names: a profile of the resource roots by name, or a .json file.
/// Throws `Engine::Exception` listing the profiles there are when it names none.
ExportProfile FindProfile(const std::string& nameOrFile);

/// The value a missing map of `usage` packs as: what leaves a material as it would be without that
/// map (no occlusion, no emission, opaque, dielectric, a flat normal, half rough, mid gray).
Engine::Color NeutralValue(KTextureUsage usage);

/// The maps of a graph by usage, each RGBA float pixels of one size, bottom row first.
struct UsageMaps {
  int width = 0;
  int height = 0;
  std::map<KTextureUsage, std::vector<float>> rgba;
};

/// A file packed from the maps: RGBA float pixels, bottom row first, of which the first
/// `channels` are the file's (alpha 1 for a three-channel file, which is written as RGBA).
struct PackedFile {
  const ExportFile* file = nullptr;
  int channels = 0;
  std::vector<float> rgba;
};

/// True when some channel of `file` comes from a map the graph has: the files `Pack` writes.
bool HasAnyMap(const ExportFile& file, const UsageMaps& maps);
/// Packs each file of the profile that has some map, filling missing maps with `NeutralValue`.
std::vector<PackedFile> Pack(const ExportProfile& profile, const UsageMaps& maps);

}  // namespace Quorvel::Kiln::Cli
