/*
 * Brings outside data into a loaded graph, preset values for parameters and pictures for its input
 * nodes, and reports instance nodes that have problems. Malformed arguments, presets and unknown
 * ids throw UsageError, while a picture that fails to load only yields a message. FeedInputs
 * passes silently over an id that no input has, so CheckInputIds must run first to report it.
 * ApplyPreset expects the JSON object that ReadPreset has checked.
 */
#include "GraphFeeds.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "CliOptions.h"
#include "Commands.h"
#include "SetTarget.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/graphs/KGraphInputNode.h"
#include "nodes/graphs/KGraphInstanceNode.h"

namespace Quorvel::Kiln::Cli {

namespace fs = std::filesystem;

namespace {

std::vector<std::shared_ptr<KGraphInputNode>> Inputs(KGraph& graph) {
  return graph.GraphData()->GetNodeOfType<KGraphInputNode>();
}

std::string InputIds(KGraph& graph) {
  std::string ids;
  for (const auto& input : Inputs(graph))
    ids += (ids.empty() ? "" : ", ") + input->InputId().value.value_or("");
  return ids;
}

std::shared_ptr<Engine::Texture2D> LoadPicture(const fs::path& file) {
  std::string extension = file.extension().string();
  // `tolower` is undefined for negative values, which a plain char of a non-ASCII name can have,
  // hence the unsigned parameter.
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto& known = Engine::ImageConversion::FileExtensions();
  // The known extensions carry no dot, so ".JPG" is lowered to ".jpg" and compared as "jpg". The
  // empty test must come first, because `substr(1)` throws on an empty string.
  if (extension.empty() || std::ranges::find(known, extension.substr(1)) == known.end())
    throw Engine::Exception(file.string() + " is not an image file of a format kiln reads (" + [&] {
      std::string list;
      for (const auto& e : known) list += (list.empty() ? "" : ", ") + e;
      return list;
    }() + ").");
  auto texture = Engine::Texture2D::FromImage(Engine::ImageConversion::Decode(file));
  texture->SetName(file.stem().string());
  return texture;
}

}  // namespace

// CLI11 stores references to the fields of `options` and fills them during parsing, so `options`
// must outlive that.
void AddTemplateOptions(CLI::App& command, RenderOptions& options) {
  command.add_option(
      "--params", options.params,
      "FILE.json: a preset, an object of exposed parameter names (or TARGET.PARAM) and values; "
      "--set comes after it (kiln info --json gives one as \"preset\")");
  command.add_option(
      "--input", options.inputs,
      "ID=FILE: feed the Graph Input of that id an image file (repeatable); without it an input "
      "draws its colour");
}

InputFeed ParseInputFeed(std::string_view text) {
  const auto equals = text.find('=');
  // Splitting at the first '=' lets the path contain others: "a=b=c.png" is the id "a" and the
  // file "b=c.png". Whether the file exists is not looked at here.
  if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size())
    throw UsageError("--input " + std::string(text) + ": expected ID=FILE, e.g. photo=IMG_0001.jpg.");
  return {std::string(text), std::string(text.substr(0, equals)), fs::path(text.substr(equals + 1))};
}

void CheckInputIds(KGraph& graph, const std::vector<InputFeed>& feeds) {
  for (const InputFeed& feed : feeds) {
    const auto inputs = Inputs(graph);
    // An input whose id is unset never matches, since an empty optional is not equal to any
    // string.
    if (std::ranges::any_of(inputs, [&](const auto& input) { return input->InputId().value == feed.id; }))
      continue;
    const std::string ids = InputIds(graph);
    throw UsageError("--input " + feed.text + ": no Graph Input of the graph has the id '" + feed.id + "'" +
                     (ids.empty() ? std::string("; it has none.") : "; its inputs: " + ids + "."));
  }
}

// Each decoded picture is also appended to `loaded`, once per feed. When an id is given twice, its
// input receives both pictures in order, the later one last.
std::vector<std::string> FeedInputs(KGraph& graph, const std::vector<InputFeed>& feeds,
                                    std::vector<std::shared_ptr<Engine::Texture2D>>& loaded) {
  std::vector<std::string> problems;
  for (const InputFeed& feed : feeds) {
    std::shared_ptr<Engine::Texture2D> picture;
    try {
      picture = LoadPicture(feed.file);
    } catch (const std::exception& e) {
      problems.push_back("--input " + feed.text + ": " + e.what() + " The input draws its colour.");
      // One unreadable file does not stop the remaining feeds.
      continue;
    }
    loaded.push_back(picture);
    // Inputs may share an id, so the loop goes on past the first match and gives them all the same
    // picture.
    for (const auto& input : Inputs(graph))
      if (input->InputId().value == feed.id) input->SetFeed(picture);
  }
  return problems;
}

// Only loops and broken files count as refusals. A missing file is left to HasMissingInstance, so
// a caller can treat it differently.
std::vector<std::string> InstanceRefusals(KGraph& graph) {
  std::vector<std::string> refusals;
  for (const auto& instance : graph.GraphData()->GetNodeOfType<KGraphInstanceNode>())
    if (instance->Problem() == KGraphInstanceNode::KProblem::Loop ||
        instance->Problem() == KGraphInstanceNode::KProblem::BrokenFile)
      refusals.push_back(instance->ProblemText());
  return refusals;
}

bool HasMissingInstance(KGraph& graph) {
  return std::ranges::any_of(
      graph.GraphData()->GetNodeOfType<KGraphInstanceNode>(),
      [](const auto& instance) { return instance->Problem() == KGraphInstanceNode::KProblem::MissingFile; });
}

Engine::Json::Value ReadPreset(const fs::path& file) {
  Engine::Json::Value preset;
  try {
    preset = Engine::Json::Parse(Engine::File::ReadAllText(file));
  } catch (const std::exception& e) {
    throw UsageError("--params " + file.string() + ": " + e.what());
  }
  // An array or a bare number is valid JSON and parses without error, but it has no names to look
  // up.
  if (!preset.is_object())
    throw UsageError("--params " + file.string() +
                     ": expected a JSON object of parameter names and values, e.g. {\"mortarWidth\": 0.05}.");
  return preset;
}

// Names are resolved as those of `--set` are. A failure throws at once, and the values set before
// it stay in the graph.
void ApplyPreset(KGraph& graph, const Engine::Json::Value& preset, const fs::path& file) {
  for (const auto& [name, value] : preset.items()) {
    const std::string where = "--params " + file.string() + ": '" + name + "': ";
    // Lookup and setting have separate try blocks because the target's label, used in the second
    // message, exists only once the lookup has succeeded.
    std::optional<SetTarget> target;
    try {
      target = ResolveSetTarget(graph, name);
    } catch (const UsageError& e) {
      throw UsageError(where + e.what());
    }
    try {
      // A string for a parameter of another type is parsed as `--set` text, so "0.5" in quotes
      // goes through SetText while a bare 0.5 goes to Set. A string parameter takes its JSON
      // string directly.
      if (value.is_string() && target->parameter.type != "string")
        target->SetText(graph, value.get<std::string>());
      else
        target->Set(graph, value);
    } catch (const Engine::FormatException& e) {
      throw UsageError(where + target->Label() + ": " + e.what());
    }
  }
}

}  // namespace Quorvel::Kiln::Cli
