#pragma once

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/Guid.h"
#include "engine/Math.h"
#include "graph/KGraphSerializer.h"
#include "graph/KNodeDrawState.h"

namespace Quorvel::Kiln {

class KGraph;
class KAbstractTextureNode;
class IKEdge;

/// What one edit needs to be taken back exactly: the node and edge lists as they were (the
/// objects, not copies), the stored form of each node whose parameters the edit changes or that it
/// removes, taken before its first change, and the layout of each node it moves. An edit of one
/// parameter stores one node, not the graph.
class KEditJournal {
 public:
  explicit KEditJournal(KGraph& graph);

  /// Call before an operation changes `node`'s parameters or removes it.
  void BeforeChanging(const std::shared_ptr<KAbstractTextureNode>& node);
  /// Call before an operation moves `node`.
  void BeforeMoving(const KAbstractTextureNode& node);
  /// Call before an operation changes the graph's resolution or precision.
  void BeforeChangingTargets();

  /// Puts the graph back as it was when the journal began: the nodes the edit added are removed
  /// (their textures released), the nodes it changed or removed come back from their stored form
  /// in their places, and the edge list is the old one.
  void RollBack();

 private:
  bool WasThere(const KAbstractTextureNode& node) const;

  KGraph& graph_;
  std::vector<std::shared_ptr<KAbstractTextureNode>> nodes_;
  std::vector<std::shared_ptr<IKEdge>> edges_;
  std::unordered_map<Engine::Guid, KGraphSerializer::KSerializedElement> stored_;
  std::unordered_map<Engine::Guid, KNodeDrawState> layouts_;
  std::optional<std::pair<Engine::Vector2Int, bool>> targets_;
};

}  // namespace Quorvel::Kiln
