/*
 * Holds a graph's nodes and edges twice: in lists, whose order is the order they are stored and
 * walked in, and in maps by GUID for lookup. Adding and removing change list and map together,
 * while `Validate` rebuilds the maps from the lists it has cleaned. Storing turns the lists into
 * serialized elements; loading fills and validates a separate instance, then moves its contents
 * in. Removing a node also has the owning graph, when there is one, release that node's textures.
 */
#include "graph/KGraphData.h"

#include <algorithm>
#include <unordered_set>

#include "engine/Exceptions.h"
#include "graph/KGraph.h"
#include "graph/KGraphContext.h"

namespace Quorvel::Kiln {

namespace {

// Edge equality as a hash-set key: the two slot references.
struct EdgeKey {
  KSlotReference output;
  KSlotReference input;
  friend bool operator==(const EdgeKey&, const EdgeKey&) = default;
};

struct EdgeKeyHash {
  std::size_t operator()(const EdgeKey& key) const noexcept {
    // XOR gives a link and its reverse the same hash (5 and 3 yield 6 either way round); `EdgeKey`
    // equality still tells them apart.
    return static_cast<std::uint32_t>(key.output.GetHashCode() ^ key.input.GetHashCode());
  }
};

template <class Map, class Ptr>
void AddUnique(Map& map, const Engine::Guid& guid, const Ptr& item) {
  if (!map.try_emplace(guid, item).second)
    throw Engine::ArgumentException("An item with the same key has already been added. Key: " +
                                    guid.ToString());
}

}  // namespace

void KGraphData::AddNode(NodePtr node) {
  if (!node) throw Engine::ArgumentNullException("node", "Value cannot be null.");
  if (nodesByGuid.contains(node->GUID()))
    throw Engine::ArgumentException("Attempting to add new a node with existing GUID.");
  // Reached only after both checks, so a refused node leaves map and list unchanged. The map
  // copies the pointer before the next line moves it away.
  nodesByGuid.emplace(node->GUID(), node);
  nodes.push_back(std::move(node));
}

void KGraphData::AddEdge(EdgePtr edge) {
  if (!edge) throw Engine::ArgumentNullException("edge", "Value cannot be null.");
  if (edgesByGuid.contains(edge->GUID()))
    throw Engine::ArgumentException("Attempting to add new a edge with existing GUID.");
  edgesByGuid.emplace(edge->GUID(), edge);
  edges.push_back(std::move(edge));
}

KGraphData::NodePtr KGraphData::GetNodeByGUID(const Engine::Guid& guid) const {
  auto it = nodesByGuid.find(guid);
  return it == nodesByGuid.end() ? nullptr : it->second;
}

KGraphData::EdgePtr KGraphData::GetEdgeByGUID(const Engine::Guid& guid) const {
  auto it = edgesByGuid.find(guid);
  return it == edgesByGuid.end() ? nullptr : it->second;
}

void KGraphData::MoveNodes(const std::vector<Engine::Guid>& nodeGuids, const Engine::Vector2& moveDelta) {
  for (const Engine::Guid& guid : nodeGuids) {
    if (auto node = GetNodeByGUID(guid)) {
      KNodeDrawState state = node->DrawState();
      state.position.x += moveDelta.x;
      state.position.y += moveDelta.y;
      node->SetDrawState(state);
    }
  }
}

void KGraphData::RemoveEdges(const std::vector<Engine::Guid>& edgeGuids) {
  for (const Engine::Guid& guid : edgeGuids) {
    auto it = edgesByGuid.find(guid);
    if (it == edgesByGuid.end()) continue;
    // Keeps the edge alive past the map erase, since the list search below compares against it.
    const EdgePtr edge = it->second;
    edgesByGuid.erase(it);
    auto listed =
        std::find_if(edges.begin(), edges.end(), [&](const EdgePtr& e) { return e->Equals(*edge); });
    if (listed != edges.end()) edges.erase(listed);
  }
}

void KGraphData::RemoveNodes(const std::vector<Engine::Guid>& nodeGuids) {
  for (const Engine::Guid& guid : nodeGuids) {
    auto it = nodesByGuid.find(guid);
    if (it == nodesByGuid.end()) continue;
    const NodePtr node = it->second;
    node->Dispose();
    nodesByGuid.erase(it);
    if (auto listed = std::find(nodes.begin(), nodes.end(), node); listed != nodes.end()) nodes.erase(listed);
    // Edges that name the node stay listed. `FindSlot` now returns null for that end, so
    // executions skip them until `RemoveEdges` or `Validate` drops them.
    if (owner) owner->CleanUp(guid);
  }
}

// Null when either the node or the slot is missing. The slot's direction is not checked, so a
// caller that needs an input or an output must test it.
std::shared_ptr<KSlot> KGraphData::FindSlot(const KSlotReference& slotRef) const {
  auto it = nodesByGuid.find(slotRef.nodeGuid);
  return it == nodesByGuid.end() ? nullptr : it->second->GetSlotById(slotRef.slotId);
}

void KGraphData::Validate() {
  // Called only for its exception: two resolvable edges into one input slot throw here, exact
  // copies included, before any list has changed.
  KGraphContext::MakeInputLinks(*this);

  std::vector<NodePtr> uniqueNodes;
  uniqueNodes.reserve(nodes.size());
  std::unordered_set<Engine::Guid> seenNodes;
  for (const NodePtr& node : nodes)
    if (seenNodes.insert(node->GUID()).second) uniqueNodes.push_back(node);
  nodes = std::move(uniqueNodes);

  // Comes before the edge checks, so that edges are judged by the slots the nodes have after
  // validating.
  for (const NodePtr& node : nodes) node->Validate();

  std::vector<EdgePtr> uniqueEdges;
  uniqueEdges.reserve(edges.size());
  std::unordered_set<EdgeKey, EdgeKeyHash> seenEdges;
  for (const EdgePtr& edge : edges)
    if (seenEdges.insert({edge->OutputSlot(), edge->InputSlot()}).second) uniqueEdges.push_back(edge);
  edges = std::move(uniqueEdges);

  std::erase_if(edges, [&](const EdgePtr& edge) {
    return !FindSlot(edge->OutputSlot()) || !FindSlot(edge->InputSlot());
  });

  // Keep every later lookup in step with the cleaned lists.
  nodesByGuid.clear();
  for (const NodePtr& node : nodes) nodesByGuid.try_emplace(node->GUID(), node);
  edgesByGuid.clear();
  // Edges were made unique by their slots, not by GUID; if two share a GUID, lookup finds the
  // first listed.
  for (const EdgePtr& edge : edges) edgesByGuid.try_emplace(edge->GUID(), edge);
}

void KGraphData::OnBeforeSerialize() {
  for (const NodePtr& node : nodes) node->OnBeforeSerialize();
  nodesSerialized = KGraphSerializer::Serialize(nodes);
  for (const EdgePtr& edge : edges) edge->OnBeforeSerialize();
  edgesSerialized = KGraphSerializer::Serialize(edges);
}

void KGraphData::OnAfterDeserialize() {
  auto loadedNodes = KGraphSerializer::Deserialize<KAbstractTextureNode>(nodesSerialized);
  std::unordered_map<Engine::Guid, NodePtr> loadedNodesByGuid;
  for (const NodePtr& node : loadedNodes) {
    node->OnAfterDeserialize();
    AddUnique(loadedNodesByGuid, node->GUID(), node);
  }
  auto loadedEdges = KGraphSerializer::Deserialize<IKEdge>(edgesSerialized);
  std::unordered_map<Engine::Guid, EdgePtr> loadedEdgesByGuid;
  for (const EdgePtr& edge : loadedEdges) {
    edge->OnAfterDeserialize();
    AddUnique(loadedEdgesByGuid, edge->GUID(), edge);
  }

  // Everything that can throw comes before the moves at the end, so a failed load leaves the
  // current nodes and edges in place.
  KGraphData loaded(owner);
  loaded.nodes = std::move(loadedNodes);
  loaded.nodesByGuid = std::move(loadedNodesByGuid);
  loaded.edges = std::move(loadedEdges);
  loaded.edgesByGuid = std::move(loadedEdgesByGuid);
  loaded.Validate();

  nodes = std::move(loaded.nodes);
  nodesByGuid = std::move(loaded.nodesByGuid);
  edges = std::move(loaded.edges);
  edgesByGuid = std::move(loaded.edgesByGuid);
}

}  // namespace Quorvel::Kiln
