/*
 * Builds the JSON value the editor page shows for an open graph. One pass over the nodes gathers
 * each node's own data, then lets KNodeMarkEdit, KTemplateEdit and KRunTimings supply the marks,
 * instance data and run results; a second pass writes the edges as pairs of node GUID and slot id.
 * Picture versions and times are read from the records `runs` already holds.
 */
#include "KGraphState.h"

#include "KNodeMarkEdit.h"
#include "KRunTimings.h"
#include "KTemplateEdit.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KNodeDescription.h"
#include "nodes/graphs/KGraphInputNode.h"

namespace Quorvel::Kiln {

using Engine::Guid;
using Engine::Json::Value;

namespace {

Value GuidJson(const Guid& guid) { return guid.ToString(); }

// Both ends of an edge take this form, so the page can match them to the GUID text in `nodes`.
Value SlotJson(const KSlotReference& slot) {
  return {{"node", GuidJson(slot.NodeGuid())}, {"slot", slot.SlotId()}};
}

}  // namespace

Value GraphState(const KGraphStateHeader& header, KGraph& graph, const KRunTimings& runs) {
  KGraphData& data = *graph.GraphData();
  Value nodes = Value::array();
  for (const auto& node : data.Nodes()) {
    const Engine::Rect& at = node->DrawState().position;
    Value n = {{"guid", GuidJson(node->GUID())},
               {"type", std::string(node->TypeFullName())},
               {"title", std::string(node->Descriptor().title)},
               {"position", {{"x", at.x}, {"y", at.y}}},
               {"parameters", CurrentValues(*node)}};
    // A node's slots can differ from its kind's (an instance's are its inner graph's).
    Value slots = Value::array();
    for (const auto& slot : node->Slots())
      slots.push_back(ToJson(KSlotDescription{slot->Id(), slot->Name(), slot->SlotType(), slot->DataType()}));
    n["slots"] = std::move(slots);
    KNodeMarkEdit::AddToState(*node, n);
    // InstanceJson gives null for a node that is no instance, and the key is then left out.
    if (Value instance = KTemplateEdit::InstanceJson(*node); !instance.is_null())
      n["instance"] = std::move(instance);
    if (auto* input = dynamic_cast<KGraphInputNode*>(node.get()); input && input->Feed())
      n["feed"] = input->Feed()->Name();
    // A node without a run record reports version 0 and 0 ms.
    n["picture"] = runs.PictureVersion(node->GUID());
    n["ms"] = runs.Milliseconds(node->GUID());
    nodes.push_back(std::move(n));
  }
  Value edges = Value::array();
  for (const auto& edge : data.Edges())
    edges.push_back({{"guid", GuidJson(edge->GUID())},
                     {"from", SlotJson(edge->OutputSlot())},
                     {"to", SlotJson(edge->InputSlot())}});
  const auto resolution = graph.BaseResolution();
  Value state = {{"name", header.name},
                 {"version", header.version},
                 {"unsaved", header.unsaved},
                 {"baseResolution", {{"x", resolution.x}, {"y", resolution.y}}},
                 {"useHighPrecision", graph.UseHighPrecision()},
                 {"nodes", std::move(nodes)},
                 {"edges", std::move(edges)},
                 {"exposed", KTemplateEdit::ExposedJson(graph)}};
  // The key is set either way: no error is JSON null, not an empty text.
  state["error"] = header.error.empty() ? Value() : Value(header.error);
  return state;
}

}  // namespace Quorvel::Kiln
