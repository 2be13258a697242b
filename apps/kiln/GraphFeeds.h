#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/JsonFields.h"

namespace CLI {
class App;
}
namespace Engine {
class Texture2D;
}
namespace Quorvel::Kiln {
class KGraph;
}

namespace Quorvel::Kiln::Cli {

struct RenderOptions;

/// `--params FILE.json` and `--input ID=FILE` (repeatable) of `kiln render`.
void AddTemplateOptions(CLI::App& command, RenderOptions& options);

/// One `--input ID=FILE`: the picture a Graph Input of that id is fed.
struct InputFeed {
  /// The whole argument, to name it in errors.
  std::string text;
  std::string id;
  std::filesystem::path file;
};

/// Splits "ID=FILE" at the first '='. Throws `UsageError` when a part is missing.
InputFeed ParseInputFeed(std::string_view text);

/// Throws `UsageError` naming the argument for a feed whose id no Graph Input of `graph` has.
void CheckInputIds(KGraph& graph, const std::vector<InputFeed>& feeds);

/// Loads each feed's picture as Load Texture loads an image (any format the codecs read, within
/// their size limits) and hands it to every Graph Input of its id; the textures are kept in
/// `loaded` for the run. Returns one sentence per picture that could not be read, whose inputs
/// draw their colour.
std::vector<std::string> FeedInputs(KGraph& graph, const std::vector<InputFeed>& feeds,
                                    std::vector<std::shared_ptr<Engine::Texture2D>>& loaded);

/// One sentence per Graph Instance of `graph` that cannot run at all (a loop across files, a
/// file that does not load whole): such a graph is not rendered.
std::vector<std::string> InstanceRefusals(KGraph& graph);
/// Whether a Graph Instance of `graph` names a file that is not there (it draws black).
bool HasMissingInstance(KGraph& graph);

/// The preset `--params FILE` names: a JSON object of parameter -> value, the shape `kiln info
/// --json` gives as "preset". Throws `UsageError` when the file cannot be read or holds no object.
Engine::Json::Value ReadPreset(const std::filesystem::path& file);

/// Sets each preset value: keys are exposed names or NODE.PARAM targets (`ResolveSetTarget`);
/// values are stored forms, or texts as `--set` reads them. Throws `UsageError` naming `file` and
/// the key.
void ApplyPreset(KGraph& graph, const Engine::Json::Value& preset, const std::filesystem::path& file);

}  // namespace Quorvel::Kiln::Cli
