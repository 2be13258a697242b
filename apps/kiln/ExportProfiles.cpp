/*
 * Turns JSON profile files into checked ExportProfile values and packs a graph's maps into the
 * channels they ask for. ReadProfile does the checking for both FindProfile and AvailableProfiles,
 * so Pack can index without tests of its own: a file has 1, 3 or 4 channels, a component is 0 to
 * 3, and a channel has either a known usage or a constant. An unset usage is the mark of a
 * constant channel throughout. Packed files point back into the profile they came from, so the
 * profile must outlive them and its file list must not change meanwhile.
 */
#include "ExportProfiles.h"

#include <algorithm>
#include <array>
#include <set>

#include "CliOptions.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/JsonFields.h"
#include "engine/Resources.h"

namespace Quorvel::Kiln::Cli {

namespace fs = std::filesystem;
using Engine::Json::Value;

namespace {

constexpr const char* kProfileFolder = "Kiln/Profiles";
/// Larger than any profile a person writes; a stray path stops here.
constexpr std::uintmax_t kMaxProfileBytes = 1u << 20;

// The keys ReadProfile accepts in a profile's "gltf" object; one outside this set makes the whole
// profile fail.
const std::set<std::string>& GltfTextures() {
  static const std::set<std::string> names = {"baseColorTexture", "metallicRoughnessTexture",
                                              "occlusionTexture", "normalTexture", "emissiveTexture"};
  return names;
}

// Accepts a string or an object and brings both to one "usage.component" text, which the second
// half splits. "albedo.g" gives the Albedo usage with component 1. Problems throw with `where` in
// front, so the message tells the file and channel.
ExportChannel ReadChannel(const Value& in, const std::string& where) {
  // Never returns. The declared return type only lets callers write `return fail(...)` in a
  // function that returns a channel.
  auto fail = [&](const std::string& why) -> ExportChannel { throw Engine::Exception(where + ": " + why); };
  ExportChannel channel;
  std::string from;
  if (in.is_string()) {
    from = in.get<std::string>();
  } else if (in.is_object()) {
    // Unknown members are refused, so a misspelled "invert" is reported instead of being silently
    // ignored.
    for (const auto& [key, value] : in.items())
      if (key != "from" && key != "invert" && key != "constant")
        return fail("'" + key + "' is not a channel member (from, invert, constant).");
    if (in.contains("constant")) {
      if (!in["constant"].is_number() || in.contains("from"))
        return fail("a constant is one number, without 'from'.");
      channel.constant = in["constant"].get<float>();
      // Leaves usage empty, which is how Pack knows to take the constant.
      return channel;
    }
    if (!in.contains("from") || !in["from"].is_string()) return fail("a channel needs 'from' or 'constant'.");
    from = in["from"].get<std::string>();
    if (in.contains("invert")) {
      if (!in["invert"].is_boolean()) return fail("'invert' is true or false.");
      channel.invert = in["invert"].get<bool>();
    }
  } else {
    return fail("a channel is a usage (\"roughness\", \"albedo.g\") or an object.");
  }
  // Without a dot, find gives npos and substr takes the whole text; the component then stays 0,
  // which is red.
  const auto dot = from.find('.');
  const std::string usageName = from.substr(0, dot);
  for (const auto& member : EnumMembers(KTextureUsage{}))
    if (member.value != KTextureUsage::None && UsageName(member.value) == usageName)
      channel.usage = member.value;
  if (!channel.usage) return fail("'" + usageName + "' is not a usage of a map.");
  // What follows the first dot must be exactly one letter, so "normal." and "normal.rg" both fail.
  // Its position in "rgba" is the component: b gives 2.
  if (dot != std::string::npos) {
    const std::string component = from.substr(dot + 1);
    static const std::string components = "rgba";
    if (component.size() != 1 || components.find(component[0]) == std::string::npos)
      return fail("'" + from + "': the component is r, g, b or a.");
    channel.component = static_cast<int>(components.find(component[0]));
  }
  return channel;
}

}  // namespace

// The pointer goes into `files`, so it is good only until that vector changes or the profile goes
// away.
const ExportFile* ExportProfile::File(const std::string& id) const {
  for (const ExportFile& file : files)
    if (file.id == id) return &file;
  return nullptr;
}

// Stops at the first problem. Messages start with the file's path and, inside the list, the
// position of the entry counted from 1.
ExportProfile ReadProfile(const fs::path& file) {
  const std::string where = "the profile '" + file.string() + "'";
  std::error_code error;
  if (!fs::is_regular_file(file, error)) throw Engine::Exception(where + " is not a file.");
  // On failure file_size returns the largest uintmax_t value, so a file whose size cannot be read
  // stops here too.
  if (fs::file_size(file, error) > kMaxProfileBytes)
    throw Engine::Exception(where + " is larger than 1 MiB.");
  Value doc;
  try {
    doc = Value::parse(Engine::File::ReadAllText(file));
  } catch (const Value::parse_error& e) {
    throw Engine::Exception(where + " is not JSON: " + e.what());
  }
  if (!doc.is_object() || !doc.contains("files") || !doc["files"].is_array() || doc["files"].empty())
    throw Engine::Exception(where + " has no \"files\" list.");
  ExportProfile profile;
  // The name comes from the file, not from the JSON, so it is the same name that FindProfile looks
  // up.
  profile.name = file.stem().string();
  profile.source = file;
  if (doc.contains("title") && doc["title"].is_string()) profile.title = doc["title"].get<std::string>();
  std::set<std::string> ids, names;
  for (std::size_t i = 0; i < doc["files"].size(); ++i) {
    const Value& in = doc["files"][i];
    const std::string at = where + ", file " + std::to_string(i + 1);
    if (!in.is_object() || !in.contains("name") || !in["name"].is_string() || !in.contains("channels") ||
        !in["channels"].is_array())
      throw Engine::Exception(at + ": a file has a \"name\" and a \"channels\" list.");
    ExportFile out;
    out.name = in["name"].get<std::string>();
    // An entry without a text id goes by its name pattern, which "gltf" can then refer to.
    out.id = in.contains("id") && in["id"].is_string() ? in["id"].get<std::string>() : out.name;
    // The name becomes a file in the output folder, nowhere else.
    if (out.name.empty() || out.name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos ||
        out.name == "." || out.name == ".." || !UnprintableIn(out.name).empty())
      throw Engine::Exception(at + ": the name '" + Printable(out.name) + "' is not a plain file name.");
    // Ids must differ so that a glTF texture points to one file, and names must differ so that two
    // entries do not write to the same path.
    if (!ids.insert(out.id).second || !names.insert(out.name).second)
      throw Engine::Exception(at + ": a second file of the id or name '" + out.name + "'.");
    const std::size_t count = in["channels"].size();
    if (count != 1 && count != 3 && count != 4)
      throw Engine::Exception(at + ": a file has 1, 3 or 4 channels.");
    for (std::size_t c = 0; c < count; ++c)
      out.channels.push_back(ReadChannel(in["channels"][c], at + ", channel " + std::to_string(c + 1)));
    if (in.contains("bitDepth")) {
      if (!in["bitDepth"].is_number_integer() || (in["bitDepth"] != 8 && in["bitDepth"] != 16))
        throw Engine::Exception(at + ": \"bitDepth\" is 8 or 16.");
      out.bitDepth = in["bitDepth"].get<int>();
    }
    profile.files.push_back(std::move(out));
  }
  // Handled after the whole file list, wherever it stands in the JSON, because each id is looked
  // up among the finished files.
  if (doc.contains("gltf")) {
    if (!doc["gltf"].is_object())
      throw Engine::Exception(where + ": \"gltf\" maps glTF textures to file ids.");
    for (const auto& [texture, id] : doc["gltf"].items()) {
      if (!GltfTextures().contains(texture))
        throw Engine::Exception(where + ": '" + texture + "' is not a glTF material texture.");
      if (!id.is_string() || !profile.File(id.get<std::string>()))
        throw Engine::Exception(where + ": the glTF " + texture + " names no file of the profile.");
      profile.gltf[texture] = id.get<std::string>();
    }
  }
  return profile;
}

std::vector<ExportProfile> AvailableProfiles(std::vector<std::string>& problems) {
  std::vector<ExportProfile> profiles;
  std::set<std::string> seen;
  for (const fs::path& root : Engine::Resources::Roots()) {
    std::error_code error;
    std::vector<fs::path> files;
    // With the error code, a root that has no profile folder gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(root / kProfileFolder, error))
      if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the listing the same from run to run.
    std::ranges::sort(files);
    for (const fs::path& file : files) {
      // The name is taken before the file is read, so a broken profile in an earlier root still
      // hides a good one of the same name in a later root.
      if (!seen.insert(file.stem().string()).second) continue;
      // One unreadable profile becomes a line in `problems`, and the others are still listed.
      try {
        profiles.push_back(ReadProfile(file));
      } catch (const Engine::Exception& e) {
        problems.push_back(e.what());
      }
    }
  }
  return profiles;
}

// A name ending in .json is used as a path directly and is not searched for in the resource roots.
ExportProfile FindProfile(const std::string& nameOrFile) {
  if (fs::path(nameOrFile).extension() == ".json") return ReadProfile(nameOrFile);
  static const std::vector<std::string> json = {"json"};
  if (const auto file = Engine::Resources::Find(std::string(kProfileFolder) + "/" + nameOrFile, json))
    return ReadProfile(*file);
  // Problems of other profiles are dropped here, since the list only serves to name the choices in
  // the message.
  std::vector<std::string> ignored;
  std::string names;
  for (const ExportProfile& profile : AvailableProfiles(ignored))
    names += (names.empty() ? "" : ", ") + profile.name;
  throw Engine::Exception("there is no export profile '" + nameOrFile + "'; there are " + names +
                          " (kiln export --list-profiles), or give a .json file.");
}

Engine::Color NeutralValue(KTextureUsage usage) {
  switch (usage) {
    // Read as 2v - 1, these values give the vector (0, 0, 1), which points straight out of the
    // surface.
    case KTextureUsage::Normal:
      return {0.5f, 0.5f, 1, 1};
    case KTextureUsage::Roughness:
    case KTextureUsage::Albedo:
    case KTextureUsage::Height:
      return {0.5f, 0.5f, 0.5f, 1};
    case KTextureUsage::Metallic:
    case KTextureUsage::Emission:
      return {0, 0, 0, 1};
    case KTextureUsage::AmbientOcclusion:
    case KTextureUsage::Opacity:
    case KTextureUsage::None:
      break;
  }
  return {1, 1, 1, 1};
}

// Constant channels do not count, so a file made only of constants is not written.
bool HasAnyMap(const ExportFile& file, const UsageMaps& maps) {
  return std::ranges::any_of(file.channels,
                             [&](const ExportChannel& c) { return c.usage && maps.rgba.contains(*c.usage); });
}

std::vector<PackedFile> Pack(const ExportProfile& profile, const UsageMaps& maps) {
  const std::size_t pixels = static_cast<std::size_t>(maps.width) * maps.height;
  std::vector<PackedFile> packed;
  for (const ExportFile& file : profile.files) {
    if (!HasAnyMap(file, maps)) continue;
    // Starting at 1 gives a three-channel file its opaque alpha, since the loop below writes only
    // the channels the file has.
    PackedFile out{&file, static_cast<int>(file.channels.size()), std::vector<float>(pixels * 4, 1.0f)};
    for (std::size_t c = 0; c < file.channels.size(); ++c) {
      const ExportChannel& channel = file.channels[c];
      // A constant channel gets end() as well, so one test in the pixel loop covers both a
      // constant and a missing map.
      const auto map = channel.usage ? maps.rgba.find(*channel.usage) : maps.rgba.end();
      const Engine::Color n = channel.usage ? NeutralValue(*channel.usage) : Engine::Color();
      const float neutral =
          channel.usage ? std::array{n.r, n.g, n.b, n.a}[channel.component] : channel.constant;
      // Each pixel takes four floats in both buffers. For pixel 2, a second channel "roughness.r"
      // reads index 8 of the roughness map and writes index 9 of the file. Each map must therefore
      // hold at least 4 * pixels floats.
      for (std::size_t p = 0; p < pixels; ++p) {
        const float v = map != maps.rgba.end() ? map->second[4 * p + channel.component] : neutral;
        // Inversion also applies to the neutral value: a missing metallic map, neutral 0, packs as
        // 1 when inverted.
        out.rgba[4 * p + c] = channel.invert ? 1 - v : v;
      }
    }
    packed.push_back(std::move(out));
  }
  return packed;
}

}  // namespace Quorvel::Kiln::Cli
