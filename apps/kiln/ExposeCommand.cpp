// expose: bind a node's field to a parameter the graph exposes by name, and store the graph again.
#include <CLI/CLI.hpp>
#include <ostream>

#include "CliOptions.h"
#include "CommandList.h"
#include "Diagnostics.h"
#include "GraphEdits.h"
#include "KilnCli.h"
#include "LoadReport.h"
#include "SetTarget.h"
#include "engine/Exceptions.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraphFile.h"
#include "nodes/KGraphHost.h"
#include "nodes/graphs/KGraphTemplate.h"

namespace Quorvel::Kiln::Cli {

namespace {

// The three optional texts tell an option that was not given from one given as empty text; Expose
// changes the parameter only for those given.
struct ExposeOptions {
  std::filesystem::path graph;
  std::string field;
  std::string name;
  std::optional<std::string> label, group, text;
};

// Works on the loaded graph and writes it back over the same file as its last change. Every
// refusal comes before that save, so a refused call leaves the file as it was. Usage errors are
// thrown to the caller, not handled here.
int Expose(const ExposeOptions& options, std::ostream& out, std::ostream& err) {
  const std::string file = options.graph.string();
  KGraphHost host = KGraphHost::Load(options.graph);
  // Saving would replace the file with a graph that lacks the lost elements, so it stops here.
  if (host.LostElements()) {
    ReportLostElements(file, host, "not rewriting the graph", err);
    return kFailure;
  }
  if (const auto lines = LostInstanceLinkLines(file, host, "not rewriting the graph"); !lines.empty()) {
    for (const auto& line : lines) err << "error: " << line << "\n";
    return kFailure;
  }
  // Splits at the last dot, so the node part may hold dots itself: "A.b.width" gives node "A.b"
  // and field "width". A missing, leading or trailing dot is refused, which leaves both parts
  // non-empty.
  const auto dot = options.field.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == options.field.size())
    throw UsageError("expose " + options.field + ": expected NODE.FIELD, e.g. Brick.mortarWidth.");
  KGraph& graph = host.Graph();
  const auto node = FindTarget(graph, options.field.substr(0, dot));
  // `--set NAME=...` could not tell such a name from the node.
  if (const auto named = NodeNamed(graph, options.name))
    throw UsageError("expose: '" + options.name + "' names a node of the graph (" +
                     std::string(named->Descriptor().title) + " " + named->GUID().ToString() +
                     "), which --set could not tell from the parameter; choose another name.");
  // A pointer, because the result of the call inside the try block is needed after it.
  KGraphParameter* parameter = nullptr;
  try {
    parameter = &KGraphTemplate::Expose(graph, *node, options.field.substr(dot + 1), options.name);
  } catch (const Engine::ArgumentException& e) {
    throw UsageError(std::string("expose: ") + e.what());
  }
  // Only given options overwrite, so binding one more field to an existing parameter leaves its
  // label, group and text alone unless they are passed again.
  if (options.label) parameter->label = *options.label;
  if (options.group) parameter->group = *options.group;
  if (options.text) parameter->text = *options.text;
  KGraphFile::Save(graph, options.graph);
  // Counts all the bindings of the parameter, including those it had before this call.
  out << file << ": '" << parameter->name << "' binds " << Count(parameter->bindings.size(), "field") << "\n";
  return kSuccess;
}

}  // namespace

// The options are shared with the returned lambda, since the parser fills them only after this
// function has returned.
CommandEntry AddExposeCommand(CLI::App& app) {
  auto options = std::make_shared<ExposeOptions>();
  auto* command = app.add_subcommand(
      "expose", "Bind a node's field to a parameter the graph exposes by name, and store the graph again.");
  command->add_option("graph", options->graph, "Graph file (rewritten in the canonical layout)")->required();
  command->add_option("field", options->field, "NODE.FIELD: a node target as --set takes it, and its field")
      ->required();
  command->add_option("--as", options->name, "The parameter's name; an existing one gains the binding")
      ->required();
  command->add_option("--label", options->label, "What an editor shows (the name without it)");
  command->add_option("--group", options->group, "A heading that groups parameters in an editor");
  command->add_option("--text", options->text,
                      "What the parameter does, in one line (the field's own without it)");
  return {command, [options](const CommandStreams& io) { return Expose(*options, io.out, io.err); }};
}

}  // namespace Quorvel::Kiln::Cli
