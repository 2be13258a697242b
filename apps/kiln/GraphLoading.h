#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

#include "graph/KGraph.h"

namespace Quorvel::Kiln::Cli {

/// A graph read from its file, with what the load had to leave out.
struct LoadedGraph {
  std::shared_ptr<KGraph> graph;
  std::size_t droppedNodes = 0;
  std::size_t droppedEdges = 0;

  bool LostElements() const { return droppedNodes || droppedEdges; }
};

/// Loads a graph file with every node kind known. Throws what `KGraphFile::Load` throws.
LoadedGraph LoadGraph(const std::filesystem::path& file);

/// Releases the graph's textures when the command is done with it, however it ends, and lets the
/// engine run its deferred destruction.
class GraphScope {
 public:
  explicit GraphScope(KGraph& graph) : graph_(graph) {}
  ~GraphScope();
  GraphScope(const GraphScope&) = delete;
  GraphScope& operator=(const GraphScope&) = delete;

 private:
  KGraph& graph_;
};

}  // namespace Quorvel::Kiln::Cli
