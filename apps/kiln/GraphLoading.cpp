#include "GraphLoading.h"

#include <algorithm>

#include "engine/Object.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "nodes/KNodeLibrary.h"

namespace Quorvel::Kiln::Cli {

LoadedGraph LoadGraph(const std::filesystem::path& file) {
  KNodeLibrary::RegisterNodeKinds();
  LoadedGraph loaded{std::make_shared<KGraph>()};
  const auto stored = KGraphFile::Load(file, *loaded.graph);
  const auto& data = *loaded.graph->GraphData();
  loaded.droppedNodes = stored.nodes - std::min(stored.nodes, data.Nodes().size());
  loaded.droppedEdges = stored.edges - std::min(stored.edges, data.Edges().size());
  return loaded;
}

GraphScope::~GraphScope() {
  graph_.CleanUp();
  Engine::EndOfFrame();
}

}  // namespace Quorvel::Kiln::Cli
