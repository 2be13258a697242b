#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graph/KGraph.h"
#include "graph/KGraphFile.h"

namespace Engine {
class RenderTexture;
}

namespace Quorvel::Kiln {

class KOutputNode;

/// A graph as a host runs it: loaded from its file with every node kind known, executed, its
/// Output nodes found and read, and its textures released when the host is done with it, however
/// that ends. The command line and the game load their graphs through it.
class KGraphHost {
 public:
  /// Loads `file`; throws what `KGraphFile::Load` throws: `Engine::FormatException` for a file
  /// that is no graph, `Engine::Exception` for one that cannot be read. Nodes and edges that could
  /// not be read are counted, not fatal, and what the load would have logged about them is kept
  /// in `Problems` for the host to report with the file's name (`Host::Load` can refuse them).
  static KGraphHost Load(const std::filesystem::path& file);
  /// Loads a graph from its file's text (`KGraphFile::Parse`: no resource root beside it); `name`
  /// stands for the file in errors.
  static KGraphHost Parse(std::string_view text, const std::filesystem::path& name);
  /// Hosts a graph the caller built.
  explicit KGraphHost(std::shared_ptr<KGraph> graph);
  /// Releases the graph's textures and lets the engine run its deferred destruction.
  ~KGraphHost();
  KGraphHost(KGraphHost&&) noexcept;
  KGraphHost& operator=(KGraphHost&&) = delete;
  KGraphHost(const KGraphHost&) = delete;
  KGraphHost& operator=(const KGraphHost&) = delete;

  KGraph& Graph() const { return *graph_; }
  const std::shared_ptr<KGraph>& SharedGraph() const { return graph_; }

  /// Stored nodes and edges the load had to leave out.
  std::size_t DroppedNodes() const { return droppedNodes_; }
  std::size_t DroppedEdges() const { return droppedEdges_; }
  bool LostElements() const { return droppedNodes_ || droppedEdges_; }
  /// One sentence per edge to a slot a Graph Instance lost because its file changed: the load
  /// drops these with a warning each (also in `LoadWarnings`), and does not count them in
  /// `DroppedEdges`, so the graph still runs.
  const std::vector<std::string>& LostInstanceLinks() const { return lostInstanceLinks_; }
  /// One error per element the load could not read, naming the element: "node <GUID> (<type
  /// name>): <reason>".
  const std::vector<std::string>& Problems() const { return problems_; }
  /// What the load took otherwise than stored, one sentence each (`KGraphFile::KStoredCounts`).
  const std::vector<std::string>& LoadWarnings() const { return loadWarnings_; }

  /// Runs every node (`KGraph::Execute`); every slot's texture can be read afterwards.
  void Execute() { graph_->Execute(); }
  /// Runs every node for a host that reads only the Output nodes afterwards
  /// (`KGraph::ExecuteForResults`): intermediate textures are reused along the way.
  void ExecuteForOutputs();

  /// The graph's Output nodes in node-list order.
  std::vector<std::shared_ptr<KOutputNode>> Outputs() const;
  /// The first Output node whose id is `outputId`, or null.
  std::shared_ptr<KOutputNode> FindOutput(std::string_view outputId) const;
  /// The texture an Output node drew in the last execution, or null when it has none.
  std::shared_ptr<Engine::RenderTexture> OutputTexture(const KOutputNode& output) const;

 private:
  /// A host of a new graph that `load` fills, with what the load logged as `Problems`.
  template <class LoadInto>
  static KGraphHost Loaded(LoadInto load);
  void Counted(KGraphFile::KStoredCounts stored);
  /// Reads the graphs the instances name, takes their slots and drops the links of slots that are
  /// gone, each with a load warning.
  void ResolveInstances();

  std::shared_ptr<KGraph> graph_;
  std::size_t droppedNodes_ = 0;
  std::size_t droppedEdges_ = 0;
  std::vector<std::string> lostInstanceLinks_;
  std::vector<std::string> loadWarnings_;
  std::vector<std::string> problems_;
};

}  // namespace Quorvel::Kiln
