/*
 * Turns one list of JSON operations into changes to the graph, journalled where needed so that a
 * refused edit can be taken back. `CheckList` comes first, then `Apply` hands each operation to
 * `ApplyOne`, which offers it to the template and mark handlers before its own chain of names.
 * Along the way `changed_` gathers the nodes whose pictures went stale, and `NodesToRun` reduces
 * it to the starting points of the next run. Nodes and edges are built from the JSON form a stored
 * graph uses, so they pass through the same deserialiser as a loaded file. A refusal is a thrown
 * `KApiError`, after which the caller has to call `RollBack`.
 */
#include "KGraphEdit.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "KApiError.h"
#include "KNodeMarkEdit.h"
#include "KRequestValues.h"
#include "KTemplateEdit.h"
#include "engine/Exceptions.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KGraphSerializer.h"
#include "graph/KNodeDescription.h"
#include "nodes/KNodeLibrary.h"

namespace Quorvel::Kiln {

using Engine::Guid;
using Engine::Json::Value;

namespace {

float Number(const Value& object, const char* key) {
  const Value& v = Member(object, key);
  // A double beyond a float's range would become infinity on the way in.
  if (!v.is_number() || !std::isfinite(v.get<float>()))
    throw KApiError(400, std::string("\"") + key + "\" is not a number.");
  return v.get<float>();
}

// The value is read as 64 bits and compared before it is narrowed, so 2147483648 is refused
// instead of wrapping to a negative number.
int Integer(const Value& object, const char* key) {
  const Value& v = Member(object, key);
  if (!v.is_number_integer() || v.get<std::int64_t>() < INT32_MIN || v.get<std::int64_t>() > INT32_MAX)
    throw KApiError(400, std::string("\"") + key + "\" is not an integer.");
  return v.get<int>();
}

// Order and duplicates are kept, and an empty list passes, so callers must cope with both.
std::vector<Guid> GuidList(const Value& object, const char* key) {
  const Value& list = Member(object, key);
  if (!list.is_array()) throw KApiError(400, std::string("\"") + key + "\" is not a list of GUIDs.");
  std::vector<Guid> guids;
  for (const Value& item : list) guids.push_back(ParseGuid(item, key));
  return guids;
}

// `Find` has precedence, and `FindByName` is tried only when it finds nothing. The name echoed in
// the error is cut to 200 bytes, which keeps a huge request from coming back whole.
const KNodeKind& KindOf(const Value& type) {
  if (!type.is_string()) throw KApiError(400, "\"type\" is not a node kind's name.");
  const std::string name = type.get<std::string>();
  const KNodeKind* kind = KNodeLibrary::Find(name);
  if (!kind) kind = KNodeLibrary::FindByName(name);
  if (!kind) throw KApiError(400, "No node kind is called '" + name.substr(0, 200) + "'.");
  return *kind;
}

// A node made through the stored form, so that a GUID chosen by the editor (to undo a removal or
// to paste) is taken exactly as a stored graph's would be.
std::shared_ptr<KAbstractTextureNode> MakeNode(const KNodeKind& kind, const Guid& guid,
                                               const Engine::Rect& at) {
  // Only the GUID and the position are written; whatever else the node holds is left to its kind
  // until parameters are applied.
  Value stored = {
      {"guidString", guid.ToString()},
      {"drawState", {{"position", {{"x", at.x}, {"y", at.y}, {"width", at.width}, {"height", at.height}}}}}};
  KGraphSerializer::KSerializedElement element{{std::string(kind.fullName)}, stored.dump()};
  auto node = KGraphSerializer::Deserialize<KAbstractTextureNode>(element);
  if (!node) throw KApiError(500, "The kind " + std::string(kind.fullName) + " made no node.");
  node->OnAfterDeserialize();
  return node;
}

// An edge is stored as two slot references, each a node GUID with a slot id. Nothing is checked
// here: the caller has already made sure that both slots exist and point the right way.
std::shared_ptr<IKEdge> MakeEdge(const Guid& guid, const KSlotReference& from, const KSlotReference& to) {
  auto slot = [](const KSlotReference& ref) {
    return Value{{"nodeGuidSerialized", ref.NodeGuid().ToString()}, {"slotId", ref.SlotId()}};
  };
  Value stored = {{"guidSerialized", guid.ToString()}, {"outputSlot", slot(from)}, {"inputSlot", slot(to)}};
  auto edge = KGraphSerializer::Deserialize<KEdge>({{std::string(KEdge::kTypeFullName)}, stored.dump()});
  edge->OnAfterDeserialize();
  return edge;
}

// `SetParameter` answers false for a name the node does not have and throws `FormatException` for
// a value it cannot take; both become a 400, so the request is blamed and not the server.
void ApplyParameter(KAbstractTextureNode& node, const std::string& name, const Value& value) {
  try {
    if (!SetParameter(node, name, value))
      throw KApiError(400, "A " + std::string(node.Descriptor().title) + " node has no parameter '" +
                               name.substr(0, 200) + "'.");
  } catch (const Engine::FormatException& e) {
    throw KApiError(400, e.what());
  }
}

}  // namespace

KGraphEdit::KGraphEdit(KGraph& graph) : graph_(graph), journal_(graph) {}

// An empty list is refused like a value that is not a list. A list of exactly `kMaxOperations`
// still passes.
void KGraphEdit::CheckList(const Value& operations) {
  if (!operations.is_array() || operations.empty())
    throw KApiError(400, "\"operations\" is not a list of operations.");
  if (operations.size() > kMaxOperations) throw KApiError(413, "One edit carries too many operations.");
}

void KGraphEdit::Apply(const Value& operations) {
  for (const Value& op : operations) ApplyOne(op);
}

std::vector<Guid> KGraphEdit::NodesToRun() const {
  // Nodes that were changed and then removed in the same edit do not run.
  KGraphData& data = *graph_.GraphData();
  // The first mention of a node decides its place: with A, B, A in `changed_` and B since removed,
  // the result is just A.
  std::vector<Guid> start;
  for (const Guid& guid : changed_)
    if (data.GetNodeByGUID(guid) && std::find(start.begin(), start.end(), guid) == start.end())
      start.push_back(guid);
  return start;
}

// Applies one operation or throws. Operations within an edit see the effects of those before them,
// so an edge may join a node added earlier in the same list. An "op" that is not a string leaves
// `name` empty and ends in the unknown-operation error.
void KGraphEdit::ApplyOne(const Value& op) {
  if (!op.is_object()) throw KApiError(400, "An operation is not a JSON object.");
  const Value& kind = Member(op, "op");
  const std::string name = kind.is_string() ? kind.get<std::string>() : "";
  KGraphData& data = *graph_.GraphData();
  // Both handlers return true when the operation was theirs, and they add to the same journal and
  // the same `changed_` list as the operations below.
  if (KTemplateEdit::Apply(graph_, journal_, op, changed_)) return;
  if (KNodeMarkEdit::Apply(graph_, journal_, op, changed_)) return;

  if (name == "AddNode") {
    const KNodeKind& nodeKind = KindOf(Member(op, "type"));
    const Guid guid = op.contains("guid") ? ParseGuid(op["guid"], "guid") : Guid::NewGuid();
    if (data.GetNodeByGUID(guid)) throw KApiError(409, "Attempting to add new a node with existing GUID.");
    Engine::Rect at;
    if (op.contains("position")) {
      at.x = Number(op["position"], "x");
      at.y = Number(op["position"], "y");
    }
    // The node gets its parameters and marks while it is still outside the graph, so a refusal at
    // this stage leaves no half-made node behind.
    auto node = MakeNode(nodeKind, guid, at);
    if (op.contains("parameters")) {
      if (!op["parameters"].is_object()) throw KApiError(400, "\"parameters\" is not an object.");
      for (const auto& [parameter, value] : op["parameters"].items()) ApplyParameter(*node, parameter, value);
    }
    KNodeMarkEdit::ApplyToNew(*node, op);
    data.AddNode(node);
    changed_.push_back(guid);
  } else if (name == "AddEdge") {
    // Resolves one end of the edge and checks its direction, so that "from" can only name an
    // output and "to" only an input.
    auto end = [&](const char* key, KSlotType direction) {
      const Value& slot = Member(op, key);
      if (!slot.is_object()) throw KApiError(400, std::string("\"") + key + "\" is not a slot {node, slot}.");
      auto node = NodeOf(graph_, ParseGuid(Member(slot, "node"), "node"));
      const int id = Integer(slot, "slot");
      auto found = node->GetSlotById(id);
      if (!found || found->SlotType() != direction)
        throw KApiError(400, "A " + std::string(node->Descriptor().title) + " node has no " +
                                 (direction == KSlotType::Input ? "input" : "output") + " slot " +
                                 std::to_string(id) + ".");
      return KSlotReference::Create(node->GUID(), id);
    };
    const KSlotReference from = end("from", KSlotType::Output);
    const KSlotReference to = end("to", KSlotType::Input);
    // An input takes a single edge. An edge whose source slot no longer exists does not count as
    // occupying it, so such a leftover does not block a new connection.
    for (const auto& edge : data.Edges())
      if (edge->InputSlot() == to && data.FindSlot(edge->OutputSlot()))
        throw KApiError(409, "That input already has an edge; remove it first.");
    const Guid guid = op.contains("guid") ? ParseGuid(op["guid"], "guid") : Guid::NewGuid();
    if (data.GetEdgeByGUID(guid)) throw KApiError(409, "Attempting to add new a edge with existing GUID.");
    data.AddEdge(MakeEdge(guid, from, to));
    // Only the receiving node goes stale; the source's own picture does not depend on who reads
    // it.
    changed_.push_back(to.NodeGuid());
  } else if (name == "RemoveEdges") {
    std::vector<Guid> guids = GuidList(op, "edges");
    // The receiving nodes are noted before the removal, because afterwards the edges could no
    // longer be looked up. An unknown GUID throws here, before any edge of this operation is gone.
    for (const Guid& guid : guids) {
      auto edge = data.GetEdgeByGUID(guid);
      if (!edge) throw KApiError(404, "No edge of the graph has the GUID " + guid.ToString() + ".");
      changed_.push_back(edge->InputSlot().NodeGuid());
    }
    data.RemoveEdges(guids);
  } else if (name == "RemoveNodes") {
    std::vector<Guid> guids = GuidList(op, "nodes");
    // Each node is looked up and journalled before anything is removed, while its state is still
    // there to record.
    for (const Guid& guid : guids) journal_.BeforeChanging(NodeOf(graph_, guid));
    const std::unordered_set<Guid> removed(guids.begin(), guids.end());
    std::vector<Guid> edges;
    // Edges touching a removed node go with it, but only surviving receivers are marked as
    // changed. Removing B from A -> B -> C drops both edges and marks C: A feeds the lost node and
    // keeps its picture. A node listed twice through several edges is harmless, since `NodesToRun`
    // keeps one.
    for (const auto& edge : data.Edges()) {
      const bool fromRemoved = removed.contains(edge->OutputSlot().NodeGuid());
      if (fromRemoved || removed.contains(edge->InputSlot().NodeGuid())) edges.push_back(edge->GUID());
      if (fromRemoved && !removed.contains(edge->InputSlot().NodeGuid()))
        changed_.push_back(edge->InputSlot().NodeGuid());
    }
    // The edges go first, so that no edge is left pointing at a node that has been taken out.
    data.RemoveEdges(edges);
    data.RemoveNodes(guids);
    removed_.insert(removed_.end(), guids.begin(), guids.end());
  } else if (name == "MoveNodes") {
    std::vector<Guid> guids = GuidList(op, "nodes");
    for (const Guid& guid : guids) journal_.BeforeMoving(*NodeOf(graph_, guid));
    const Value& delta = Member(op, "delta");
    // All targets are checked before the first node moves. A float ends near 3.4e38, so a node at
    // 3e38 moved by 1e38 is refused. Nothing is added to `changed_`, because a position does not
    // affect a picture and a move needs no run.
    const Engine::Vector2 by{Number(delta, "x"), Number(delta, "y")};
    // Positions are stored as numbers; one that overflowed would be stored as 0.
    for (const Guid& guid : guids) {
      const Engine::Rect& at = NodeOf(graph_, guid)->DrawState().position;
      if (!std::isfinite(at.x + by.x) || !std::isfinite(at.y + by.y))
        throw KApiError(400,
                        "Moving node " + guid.ToString() + " by that much would take it past any position.");
    }
    data.MoveNodes(guids, by);
  } else if (name == "SetParameter") {
    auto node = NodeOf(graph_, ParseGuid(Member(op, "node"), "node"));
    const Value& parameter = Member(op, "name");
    if (!parameter.is_string()) throw KApiError(400, "\"name\" is not a parameter's name.");
    // Journalled before the setter runs, so that the old value can be restored even when the
    // setter throws.
    journal_.BeforeChanging(node);
    ApplyParameter(*node, parameter.get<std::string>(), Member(op, "value"));
    changed_.push_back(node->GUID());
  } else if (name == "SetGraph") {
    // Recorded before either setting is touched: a good resolution followed by a bad
    // "useHighPrecision" throws with the resolution already changed, and the rollback needs the
    // old one.
    journal_.BeforeChangingTargets();
    if (op.contains("baseResolution")) {
      const Value& size = op["baseResolution"];
      const int width = Integer(size, "x"), height = Integer(size, "y");
      if (width < 1 || height < 1 || width > 4096 || height > 4096)
        throw KApiError(400, "The resolution must be 1 to 4096 pixels on each side.");
      graph_.SetBaseResolution({width, height});
    }
    if (op.contains("useHighPrecision")) {
      if (!op["useHighPrecision"].is_boolean())
        throw KApiError(400, "\"useHighPrecision\" is not true or false.");
      graph_.SetUseHighPrecision(op["useHighPrecision"].get<bool>());
    }
    // Resolution and precision apply to the whole graph, so each node is marked, even when the
    // operation carried neither setting.
    for (const auto& node : data.Nodes()) changed_.push_back(node->GUID());
  } else {
    throw KApiError(400, "Unknown operation " + kind.dump().substr(0, 80) +
                             "; the operations are AddNode, AddEdge, RemoveNodes, RemoveEdges, MoveNodes, "
                             "SetParameter, SetGraph, SetMuted, SetLabel, Expose, Unexpose, SetExposed and "
                             "SetInstanceValue.");
  }
}

}  // namespace Quorvel::Kiln
