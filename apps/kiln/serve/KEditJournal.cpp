#include "KEditJournal.h"

#include <algorithm>
#include <unordered_set>

#include "graph/KAbstractTextureNode.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"

namespace Quorvel::Kiln {

KEditJournal::KEditJournal(KGraph& graph)
    : graph_(graph), nodes_(graph.GraphData()->Nodes()), edges_(graph.GraphData()->Edges()) {}

bool KEditJournal::WasThere(const KAbstractTextureNode& node) const {
  return std::any_of(nodes_.begin(), nodes_.end(), [&](const auto& n) { return n.get() == &node; });
}

void KEditJournal::BeforeChanging(const std::shared_ptr<KAbstractTextureNode>& node) {
  // Only nodes that were there before the edit come back; one it added goes in any case.
  if (stored_.contains(node->GUID()) || !WasThere(*node)) return;
  node->OnBeforeSerialize();
  stored_.emplace(node->GUID(), KGraphSerializer::Serialize(std::shared_ptr<IKStoredObject>(node)));
}

void KEditJournal::BeforeMoving(const KAbstractTextureNode& node) {
  if (!layouts_.contains(node.GUID()) && WasThere(node)) layouts_.emplace(node.GUID(), node.DrawState());
}

void KEditJournal::BeforeChangingTargets() {
  if (!targets_) targets_.emplace(graph_.BaseResolution(), graph_.UseHighPrecision());
}

void KEditJournal::RollBack() {
  if (targets_) {
    graph_.SetBaseResolution(targets_->first);
    graph_.SetUseHighPrecision(targets_->second);
  }
  KGraphData& data = *graph_.GraphData();
  // Told apart by object, not GUID: an edit may remove a node and add another with its GUID.
  const std::unordered_set<std::shared_ptr<KAbstractTextureNode>> before(nodes_.begin(), nodes_.end());
  std::vector<Engine::Guid> gone;
  for (const auto& node : data.Nodes())
    if (!before.contains(node) || stored_.contains(node->GUID())) gone.push_back(node->GUID());
  // Added nodes, and changed ones about to come back from their stored form, go as a removal
  // takes them: disposed, their textures released.
  data.RemoveNodes(gone);
  for (auto& node : nodes_) {
    if (auto stored = stored_.find(node->GUID()); stored != stored_.end()) {
      node = KGraphSerializer::Deserialize<KAbstractTextureNode>(stored->second);
      node->OnAfterDeserialize();
      data.AddNode(node);
    }
    // Only the place: a mute or label the same edit changed comes back with the stored form.
    if (auto layout = layouts_.find(node->GUID()); layout != layouts_.end()) {
      KNodeDrawState state = node->DrawState();
      state.position = layout->second.position;
      node->SetDrawState(state);
    }
  }
  data.SetNodes(nodes_);
  data.SetEdges(edges_);
  data.Validate();
}

}  // namespace Quorvel::Kiln
