#include "GraphLoading.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "engine/Log.h"
#include "engine/Object.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "nodes/KNodeLibrary.h"

namespace Quorvel::Kiln::Cli {

std::string Count(std::size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

LoadedGraph LoadGraph(const std::filesystem::path& file) {
  KNodeLibrary::RegisterNodeKinds();
  LoadedGraph loaded{file, std::make_shared<KGraph>()};
  // The load logs each element it skips without knowing the file; the commands say it with the file.
  Engine::LogCapture log;
  const auto stored = KGraphFile::Load(file, *loaded.graph);
  loaded.problems = log.Errors();
  for (const auto& info : log.Infos()) Engine::Debug::Log(info);
  const auto& data = *loaded.graph->GraphData();
  loaded.droppedNodes = stored.nodes - std::min(stored.nodes, data.Nodes().size());
  loaded.droppedEdges = stored.edges - std::min(stored.edges, data.Edges().size());
  return loaded;
}

void ReportLostElements(const LoadedGraph& loaded, std::string_view consequence, std::ostream& err) {
  const std::string file = loaded.file.string();
  for (const std::string& problem : loaded.problems) {
    err << "error: " << file << ": " << problem;
    err << (problem.ends_with('.') ? " " : ". ") << static_cast<char>(std::toupper(consequence[0]))
        << consequence.substr(1) << " without it.\n";
  }
  // Edges to a node that failed are lost because of that node's problem, already reported.
  if (loaded.problems.empty() && loaded.LostElements()) {
    err << "error: " << file << ": " << Count(loaded.droppedNodes, "node") << " and "
        << Count(loaded.droppedEdges, "edge") << " could not be loaded; " << consequence
        << " without them.\n";
  }
}

GraphScope::~GraphScope() {
  graph_.CleanUp();
  Engine::EndOfFrame();
}

}  // namespace Quorvel::Kiln::Cli
