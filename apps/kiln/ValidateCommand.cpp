// validate: load graphs and report what they hold and what is wrong with them, without a GPU.
#include <CLI/CLI.hpp>
#include <ostream>

#include "CommandList.h"
#include "Commands.h"
#include "Diagnostics.h"
#include "GraphChecks.h"
#include "KilnCli.h"
#include "engine/FileSystem.h"
#include "graph/KGraph.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"
#include "nodes/KGraphHost.h"

namespace Quorvel::Kiln::Cli {

namespace {

// Asks about the graph as a whole first, so a graph without loops returns at once with an empty
// list and no node is tested singly.
std::vector<std::string> NodesOnLoops(KGraph& graph) {
  std::vector<std::string> names;
  const auto context = KGraphContext::Create(graph);
  if (!context.HasConnectionLoop()) return names;
  for (const auto& node : graph.GraphData()->Nodes())
    if (context.HasConnectionLoop(node->GUID()))
      names.push_back(std::string(node->ClassName()) + " " + node->GUID().ToString());
  return names;
}

// Reports on one graph and tells whether it passes. Lost elements and loops fail it in any mode,
// warnings only with `strict`. Load problems go to `err`, the findings to `out`; nothing returns
// early, so one run shows them all.
bool ValidateOne(const std::filesystem::path& file, bool strict, std::ostream& out, std::ostream& err) {
  auto loaded = KGraphHost::Load(file);
  for (const auto& problem : loaded.Problems())
    err << "error: " << file.string() << ": " << OneLine(problem) << "\n";
  KGraph& graph = loaded.Graph();
  const auto& data = *graph.GraphData();
  out << file.string() << ": " << Count(data.Nodes().size(), "node") << ", "
      << Count(data.Edges().size(), "edge") << ", " << graph.BaseResolution().x << "x"
      << graph.BaseResolution().y << ", " << (graph.UseHighPrecision() ? "high" : "low") << " precision\n";
  bool ok = true;
  // The file is parsed a second time as plain JSON, because the loaded graph no longer holds what
  // was dropped; `LostEdgeLines` and `GraphWarnings` are given both forms.
  const Engine::Json::Value stored = Engine::Json::Parse(Engine::File::ReadAllText(file));
  if (loaded.LostElements()) {
    out << "  dropped while loading: " << Count(loaded.DroppedNodes(), "node") << ", "
        << Count(loaded.DroppedEdges(), "edge") << "\n";
    for (const auto& line : LostEdgeLines(stored, graph))
      out << "  dropped: " << file.string() << ": " << line << "\n";
    ok = false;
  }
  for (const auto& name : NodesOnLoops(graph)) {
    out << "  on a connection loop: " << name << "\n";
    ok = false;
  }
  // The loader's warnings come first, then those of the graph checks; both count alike for
  // `strict`.
  std::vector<std::string> warnings = loaded.LoadWarnings();
  const auto found = GraphWarnings(stored, graph);
  warnings.insert(warnings.end(), found.begin(), found.end());
  for (const auto& warning : warnings)
    out << "  warning: " << file.string() << ": " << OneLine(warning) << "\n";
  // With one warning and nothing else wrong this is true without `strict` and false with it.
  return ok && !(strict && !warnings.empty());
}

}  // namespace

// Each file has its own try block, so one that throws costs only its own report and the rest are
// still checked. The status can go from success to failure but not back, so a good last file
// doesn't hide an earlier bad one.
int Validate(const std::vector<std::filesystem::path>& graphs, bool strict, std::ostream& out,
             std::ostream& err) {
  int status = kSuccess;
  for (const auto& file : graphs) {
    try {
      if (!ValidateOne(file, strict, out, err)) status = kFailure;
    } catch (const std::exception& e) {
      err << "error: " << e.what() << "\n";
      status = kFailure;
    }
  }
  return status;
}

CommandEntry AddValidateCommand(CLI::App& app) {
  struct Arguments {
    std::vector<std::filesystem::path> graphs;
    bool strict = false;
  };
  // Shared with the callback, since parsing fills it after this function has returned.
  auto args = std::make_shared<Arguments>();
  auto* command = app.add_subcommand(
      "validate", "Load graphs and report nodes, edges, dropped elements, loops and warnings.");
  // Paths aren't checked for existence during parsing, so a bad one is met inside `Validate`,
  // where the other graphs still get their turn.
  command->add_option("graphs", args->graphs, "Graph files")->required();
  command->add_flag("--strict", args->strict, "Fail for warnings too");
  return {command,
          [args](const CommandStreams& io) { return Validate(args->graphs, args->strict, io.out, io.err); }};
}

}  // namespace Quorvel::Kiln::Cli
