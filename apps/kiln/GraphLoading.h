#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graph/KGraph.h"

namespace Quorvel::Kiln::Cli {

/// A graph read from its file, with what the load had to leave out.
struct LoadedGraph {
  std::filesystem::path file;
  std::shared_ptr<KGraph> graph;
  std::size_t droppedNodes = 0;
  std::size_t droppedEdges = 0;
  /// The errors the load logged, one per element it could not read, each naming the element.
  std::vector<std::string> problems;

  bool LostElements() const { return droppedNodes || droppedEdges; }
};

/// Loads a graph file with every node kind known. Throws what `KGraphFile::Load` throws.
LoadedGraph LoadGraph(const std::filesystem::path& file);

/// For a command that refuses a graph that lost elements: one "error: <file>: " line on `err` per
/// problem of the load, each ending with `consequence` ("not rendering the graph"), or, when what
/// was lost no problem names (edges to slots that do not exist), one line counting it.
void ReportLostElements(const LoadedGraph& loaded, std::string_view consequence, std::ostream& err);

/// "1 node", "2 edges".
std::string Count(std::size_t n, const char* noun);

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
