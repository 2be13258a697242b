/*
 * Writes the images of a graph's Output nodes to files below one folder. The options are checked
 * first, then every file path is worked out from the name pattern, and last come the folders, the
 * encoding and the batch that holds all the images. A bad option, a bad name or two outputs with
 * one path therefore throws before a folder is made. The steps share the list of paths, which runs
 * parallel to the outputs given.
 */
#include <algorithm>
#include <map>
#include <system_error>

#include "engine/EnumMembers.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "graph/KGraphContext.h"
#include "host/KHost.h"
#include "nodes/outputs/KImageFormats.h"

namespace Quorvel::Kiln::Host {

namespace {

/// The encoder settings the options give, as `kiln render`'s options give them.
KImageEncoding EncodingFor(const KSaveOptions& options) {
  // Every option is checked whatever the format is, so a JPG quality of 0 is refused for a PNG as
  // well.
  const std::string& format = options.format;
  const auto named = FindImageFormat(format);
  if (!named)
    throw Engine::ArgumentException("Unknown image format '" + format + "': expected png, jpg, exr or tga.",
                                    "format");
  // Without a depth in the options, the first one the format lists is taken, so the order of that
  // list decides the default.
  const std::string chosen = options.depth.value_or(std::string(named->depths.front()));
  if (!named->Holds(chosen)) {
    std::string allowed;
    for (std::string_view d : named->depths) allowed += (allowed.empty() ? "" : ", ") + std::string(d);
    throw Engine::ArgumentException(
        "A " + format + " file holds the bit depths " + allowed + ", not " + chosen + ".", "depth");
  }
  KImageEncoding encoding = WithDepth({}, chosen);
  const auto compression = FindExrCompression(options.exrCompression);
  if (!compression)
    throw Engine::ArgumentException(
        "Unknown EXR compression '" + options.exrCompression + "': expected none, zip, piz or dwaa.",
        "exrCompression");
  encoding.exr.compression = *compression;
  if (options.jpgQuality < 1 || options.jpgQuality > 100)
    throw Engine::ArgumentException(
        "A JPG quality is 1 to 100, not " + std::to_string(options.jpgQuality) + ".", "jpgQuality");
  if (options.pngLevel < 0 || options.pngLevel > 9)
    throw Engine::ArgumentException("A PNG level is 0 to 9, not " + std::to_string(options.pngLevel) + ".",
                                    "pngLevel");
  encoding.jpgQuality = options.jpgQuality;
  encoding.png.level = options.pngLevel;
  return encoding;
}

/// The file `pattern` gives below the folder, without extension.
std::filesystem::path ExpandName(const std::string& pattern,
                                 const std::map<std::string, std::string>& fields) {
  std::string name;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Only a '}' outside a field gets here, because the end of the loop body moves `i` onto the
    // '}' that closes one.
    if (pattern[i] == '}')
      throw Engine::ArgumentException("The name '" + pattern + "' has a '}' that closes no field.", "name");
    if (pattern[i] != '{') {
      name += pattern[i];
      continue;
    }
    const auto close = pattern.find('}', i);
    if (close == std::string::npos)
      throw Engine::ArgumentException("The name '" + pattern + "' has a '{' that does not close.", "name");
    const std::string field = pattern.substr(i + 1, close - i - 1);
    const auto value = fields.find(field);
    if (value == fields.end())
      throw Engine::ArgumentException("The name '" + pattern + "' has no field {" + field +
                                          "}: it may use {output}, {usage}, {resolution} and {graph}.",
                                      "name");
    // The value goes in as it is and is not scanned again, so braces in an output id stay plain
    // characters. With graph "rust" and output "base", "{graph}_{output}" gives "rust_base".
    name += value->second;
    i = close;
  }
  const std::filesystem::path path(name);
  // The check runs on the expanded name, since a value can bring in slashes or dots too:
  // "{output}" for an output without an id gives an empty path, and "a/../b" is refused for its
  // ".." part.
  bool badPart = path.empty() || path.is_absolute();
  for (const auto& part : path) badPart = badPart || part.empty() || part == "." || part == "..";
  if (badPart || name.ends_with('/') || name.find('\0') != std::string::npos)
    throw Engine::ArgumentException("The name '" + name + "' is not a file name below the output folder.",
                                    "name");
  return path;
}

}  // namespace

std::vector<std::filesystem::path> SaveOutputs(const KGraphHost& host,
                                               const std::vector<std::shared_ptr<KOutputNode>>& outputs,
                                               const std::filesystem::path& folder,
                                               const KSaveOptions& options) {
  const KImageEncoding encoding = EncodingFor(options);
  std::vector<std::filesystem::path> files;
  // Maps each path to the id of the output that took it first, for the error message below.
  std::map<std::filesystem::path, std::string> owners;
  for (const auto& output : outputs) {
    const auto texture = ExecutedTexture(host, *output);
    const std::string id = output->OutputId().value.value_or("");
    std::filesystem::path file =
        folder / ExpandName(options.name, {{"output", id},
                                           {"usage", UsageName(output->Usage().value)},
                                           {"resolution", std::to_string(texture->Width()) + "x" +
                                                              std::to_string(texture->Height())},
                                           {"graph", options.graph}});
    // Appended rather than set with `replace_extension`, which would cut a name with a dot:
    // "rock.v2" has to become "rock.v2.png", not "rock.png".
    file += "." + options.format;
    // `emplace` leaves an existing entry alone, so on a clash `it` still holds the first output's
    // id. The pattern "{graph}" clashes as soon as there are two outputs.
    if (auto [it, added] = owners.emplace(file, id); !added)
      throw Engine::ArgumentException("The name '" + options.name + "' gives " + file.string() +
                                          " to both output \"" + it->second + "\" and \"" + id +
                                          "\"; nothing was written. Add {output} or {usage} to it.",
                                      "name");
    files.push_back(file);
  }
  const auto context = KGraphContext::Create(host.Graph());
  Engine::File::FileBatch batch;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    // The `error_code` overload reports instead of throwing, so the failure can be raised as an
    // engine exception with the folder in it. A folder that already exists is no error.
    std::error_code error;
    std::filesystem::create_directories(files[i].parent_path(), error);
    if (error)
      throw Engine::Exception("Cannot make the folder " + files[i].parent_path().string() + ": " +
                              error.message());
    // The format lookup needs no null check here: `EncodingFor` has thrown for an unknown format.
    const auto image = outputs[i]->EncodeImage(context, FindImageFormat(options.format)->extension, encoding);
    batch.Add(files[i], image->bytes);
  }
  // Stays after the loop, so an encode that throws leaves before the commit. Folders made up to
  // then remain.
  batch.Commit();
  return files;
}

}  // namespace Quorvel::Kiln::Host
