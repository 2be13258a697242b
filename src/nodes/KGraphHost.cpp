/*
 * Owns a graph from load to release. Both ways of loading go through one template that fills a new
 * graph while capturing the log, counts what was dropped, then resolves the graph instances and
 * removes the links they lost. Running the graph and reading its textures is passed on to the
 * graph itself, with Output nodes addressed by GUID. The destructor cleans the graph up unless the
 * host was moved from.
 */
#include "nodes/KGraphHost.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "graph/KEdge.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "nodes/graphs/KGraphInstanceNode.h"
#include "nodes/graphs/KGraphTemplate.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln {

KGraphHost KGraphHost::Load(const std::filesystem::path& file) {
  return Loaded([&](KGraph& graph) { return KGraphFile::Load(file, graph); });
}

KGraphHost KGraphHost::Parse(std::string_view text, const std::filesystem::path& name) {
  // A graph without a file has no folder: its instances must not be looked for beside whichever
  // graph was loaded before it.
  const auto previous = Engine::Resources::GraphFile();
  Engine::Resources::ClearGraphFile();
  try {
    // `Loaded` also resolves the instances, so the graph file must stay cleared until it returns.
    // It is put back on both the normal and the throwing path.
    KGraphHost host = Loaded([&](KGraph& graph) { return KGraphFile::Parse(text, name, graph); });
    if (previous) Engine::Resources::SetGraphFile(*previous);
    return host;
  } catch (...) {
    if (previous) Engine::Resources::SetGraphFile(*previous);
    throw;
  }
}

template <class LoadInto>
KGraphHost KGraphHost::Loaded(LoadInto load) {
  // Made before the load, so that when `load` throws, the host's destructor still cleans up the
  // half-filled graph.
  KGraphHost host(std::make_shared<KGraph>());
  // The load logs each element it skips without knowing the file; the host says it with the file.
  Engine::LogCapture log;
  host.Counted(load(*host.graph_));
  host.problems_ = log.Errors();
  for (const auto& info : log.Infos()) Engine::Debug::Log(info);
  return host;
}

void KGraphHost::Counted(KGraphFile::KStoredCounts stored) {
  const KGraphData& data = *graph_->GraphData();
  // The `min` keeps the unsigned subtraction from wrapping: 5 stored and 3 present gives 2
  // dropped, and more present than stored gives 0. Both counts are taken before
  // `ResolveInstances`, which removes edges that must not count as dropped.
  droppedNodes_ = stored.nodes - std::min(stored.nodes, data.Nodes().size());
  droppedEdges_ = stored.edges - std::min(stored.edges, data.Edges().size());
  // This assignment replaces the list, so it has to come before the steps below that append to it.
  loadWarnings_ = std::move(stored.warnings);
  ResolveInstances();
  for (std::string& warning : KGraphTemplate::Warnings(*graph_)) loadWarnings_.push_back(std::move(warning));
}

void KGraphHost::ResolveInstances() {
  KGraphData& data = *graph_->GraphData();
  for (const auto& instance : data.GetNodeOfType<KGraphInstanceNode>()) {
    for (std::string& warning : instance->Resolve()) loadWarnings_.push_back(std::move(warning));
    // The GUIDs are collected first and removed after the loop, so the edge list does not change
    // while it is walked.
    std::vector<Engine::Guid> lost;
    for (const auto& edge : data.Edges())
      for (const KSlotReference& end : {edge->OutputSlot(), edge->InputSlot()})
        if (end.NodeGuid() == instance->GUID() && std::ranges::count(instance->LostSlots(), end.SlotId()))
          lost.push_back(edge->GUID());
    for (const Engine::Guid& edge : lost) {
      lostInstanceLinks_.push_back("edge " + edge.ToString() + " led to a slot Graph Instance " +
                                   instance->GUID().ToString() + " no longer has; it is dropped.");
      loadWarnings_.push_back(lostInstanceLinks_.back());
    }
    data.RemoveEdges(lost);
  }
}

KGraphHost::KGraphHost(std::shared_ptr<KGraph> graph) : graph_(std::move(graph)) {}

// The moved-from host is left with a null `graph_`, which its destructor takes as nothing to
// release.
KGraphHost::KGraphHost(KGraphHost&& other) noexcept
    : graph_(std::move(other.graph_)),
      droppedNodes_(other.droppedNodes_),
      droppedEdges_(other.droppedEdges_),
      lostInstanceLinks_(std::move(other.lostInstanceLinks_)),
      loadWarnings_(std::move(other.loadWarnings_)),
      problems_(std::move(other.problems_)) {}

KGraphHost::~KGraphHost() {
  if (!graph_) return;
  // Runs even when others still hold the graph through `SharedGraph`, so they are left with a
  // cleaned-up one.
  graph_->CleanUp();
  Engine::EndOfFrame();
}

void KGraphHost::ExecuteForOutputs() {
  std::vector<Engine::Guid> outputs;
  for (const auto& output : Outputs()) outputs.push_back(output->GUID());
  graph_->ExecuteForResults(outputs);
}

std::vector<std::shared_ptr<KOutputNode>> KGraphHost::Outputs() const {
  return graph_->GraphData()->GetNodeOfType<KOutputNode>();
}

std::shared_ptr<KOutputNode> KGraphHost::FindOutput(std::string_view outputId) const {
  // An output whose id is not set does not match, not even when `outputId` is empty.
  for (auto& output : Outputs())
    if (output->OutputId().value == outputId) return output;
  return nullptr;
}

std::shared_ptr<Engine::RenderTexture> KGraphHost::OutputTexture(const KOutputNode& output) const {
  return graph_->GetMainRT(output.GUID());
}

}  // namespace Quorvel::Kiln
