#pragma once

#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/Guid.h"
#include "engine/Math.h"
#include "graph/IKGraphSerializeCallbackReceiver.h"
#include "graph/IKStoredObject.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KEdge.h"
#include "graph/KGraphSerializer.h"

namespace Quorvel::Kiln {

class KGraph;

/// The node and edge store of one graph. Both lists keep their order (the node list is the order
/// in which dirty nodes run, the edge list the order in which links are built) and are mirrored
/// by maps from GUID for constant-time lookup. Nothing here executes anything or marks anything
/// dirty: the next execution reads the current lists.
class KGraphData : public IKGraphSerializeCallbackReceiver, public IKStoredObject {
  KILN_STORED_OBJECT(KGraphData, "KGraphData")

 public:
  using NodePtr = std::shared_ptr<KAbstractTextureNode>;
  using EdgePtr = std::shared_ptr<IKEdge>;

  explicit KGraphData(KGraph* owner = nullptr) : owner(owner) {}

  /// The graph asset told to release a removed node's textures; not owned.
  KGraph* Owner() const { return owner; }
  void SetOwner(KGraph* value) { owner = value; }

  const std::vector<NodePtr>& Nodes() const { return nodes; }
  /// Replaces the list; the map is left as it is.
  void SetNodes(std::vector<NodePtr> value) { nodes = std::move(value); }
  const std::unordered_map<Engine::Guid, NodePtr>& NodesByGuid() const { return nodesByGuid; }
  const std::vector<EdgePtr>& Edges() const { return edges; }
  /// How many node and edge elements the stored form held when it was last read or written: after
  /// a load, beside `Nodes()` and `Edges()`, what the load had to leave out.
  std::size_t StoredNodeCount() const { return nodesSerialized.size(); }
  std::size_t StoredEdgeCount() const { return edgesSerialized.size(); }
  /// Replaces the list; the map is left as it is.
  void SetEdges(std::vector<EdgePtr> value) { edges = std::move(value); }
  const std::unordered_map<Engine::Guid, EdgePtr>& EdgesByGuid() const { return edgesByGuid; }

  /// Appends the node; throws `ArgumentException` when its GUID is already present, changing nothing.
  void AddNode(NodePtr node);
  /// Appends the edge; throws `ArgumentException` when its GUID is already present, changing nothing.
  void AddEdge(EdgePtr edge);
  /// Null when no node has the GUID.
  NodePtr GetNodeByGUID(const Engine::Guid& guid) const;
  /// Null when no edge has the GUID.
  EdgePtr GetEdgeByGUID(const Engine::Guid& guid) const;

  /// Moves each named node's position by `moveDelta`; unknown GUIDs are skipped and a repeated
  /// GUID moves its node again.
  void MoveNodes(const std::vector<Engine::Guid>& nodeGuids, const Engine::Vector2& moveDelta);
  /// For each known GUID: drops it from the map and the first edge joining the same two slots from
  /// the list.
  void RemoveEdges(const std::vector<Engine::Guid>& edgeGuids);
  /// For each known GUID: disposes the node, drops it from map and list, and has the owner release
  /// its textures. Edges touching it stay until the next `Validate`.
  void RemoveNodes(const std::vector<Engine::Guid>& nodeGuids);

  /// The slot a reference names, or null when its node or slot is missing.
  std::shared_ptr<KSlot> FindSlot(const KSlotReference& slotRef) const;

  /// Cleans the store: fails with the duplicate-key `ArgumentException` when two resolvable edges
  /// enter one input slot (leaving the store as it was); otherwise drops repeated nodes (same GUID,
  /// the first stays), validates every node, drops repeated edges (same two slots, the first stays)
  /// and edges whose slots no longer resolve. The maps are rebuilt to match the lists.
  void Validate();

  /// The nodes whose exact class is `T`, in list order; subclasses of `T` are not included.
  template <class T>
  std::vector<std::shared_ptr<T>> GetNodeOfType() const {
    std::vector<std::shared_ptr<T>> result;
    for (const NodePtr& node : nodes)
      if (typeid(*node) == typeid(T)) result.push_back(std::static_pointer_cast<T>(node));
    return result;
  }

  /// Stores every node and edge as an element, in list order.
  void OnBeforeSerialize() override;
  /// Rebuilds nodes, edges and maps from the elements, then validates. Elements that cannot be
  /// read are logged and skipped; a missing or malformed GUID or a repeated GUID fails the load,
  /// leaving this store as it was.
  void OnAfterDeserialize() override;

  template <class V>
  void VisitStored(V& v) {
    v("nodesSerialized", nodesSerialized);
    v("edgesSerialized", edgesSerialized);
  }

 private:
  KGraph* owner = nullptr;
  std::vector<NodePtr> nodes;
  std::vector<KGraphSerializer::KSerializedElement> nodesSerialized;
  std::unordered_map<Engine::Guid, NodePtr> nodesByGuid;
  std::vector<EdgePtr> edges;
  std::vector<KGraphSerializer::KSerializedElement> edgesSerialized;
  std::unordered_map<Engine::Guid, EdgePtr> edgesByGuid;
};

}  // namespace Quorvel::Kiln
