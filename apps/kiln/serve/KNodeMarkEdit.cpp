/*
 * Turns the page's mute and label requests into changes of nodes, and writes the same marks back
 * into a node's state. Each operation reads and checks its members first, then tells the journal,
 * then changes the node, so a refused request leaves the graph and the journal as they were.
 */
#include "KNodeMarkEdit.h"

#include "KApiError.h"
#include "KEditJournal.h"
#include "KRequestValues.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraph.h"

namespace Quorvel::Kiln::KNodeMarkEdit {

using Engine::Guid;
using Engine::Json::Value;

namespace {

// Longer than any name a user types, short enough that a label stays a title.
constexpr std::size_t kMaxLabelLength = 200;

bool Flag(const Value& op, const char* key) {
  const Value& v = Member(op, key);
  if (!v.is_boolean()) throw KApiError(400, std::string("\"") + key + "\" is not true or false.");
  return v.get<bool>();
}

std::string Label(const Value& op) {
  const Value& v = Member(op, "label");
  if (!v.is_string()) throw KApiError(400, "\"label\" is not a text.");
  std::string label = v.get<std::string>();
  if (label.size() > kMaxLabelLength)
    throw KApiError(400, "A label is at most " + std::to_string(kMaxLabelLength) + " bytes long.");
  return label;
}

// Unmuting is never refused; a node is asked for its refusal only when it is to be muted.
void Mute(KAbstractTextureNode& node, bool muted) {
  const std::string refusal = muted ? node.MuteRefusal() : std::string();
  if (!refusal.empty()) throw KApiError(400, refusal);
  node.SetMuted(muted);
}

}  // namespace

void AddToState(KAbstractTextureNode& node, Value& state) {
  state["muted"] = node.Muted();
  state["label"] = node.Label();
  state["muteRefusal"] = node.MuteRefusal();
}

void ApplyToNew(KAbstractTextureNode& node, const Value& op) {
  if (op.contains("muted")) Mute(node, Flag(op, "muted"));
  if (op.contains("label")) node.SetLabel(Label(op));
}

bool Apply(KGraph& graph, KEditJournal& journal, const Value& op, std::vector<Guid>& changed) {
  // An operation whose "op" is absent or not a text gets an empty name, matches nothing below and
  // returns false.
  const auto kind = op.find("op");
  const std::string name = kind != op.end() && kind->is_string() ? kind->get<std::string>() : "";
  if (name == "SetMuted") {
    const bool muted = Flag(op, "muted");
    const Value& list = Member(op, "nodes");
    if (!list.is_array()) throw KApiError(400, "\"nodes\" is not a list of GUIDs.");
    std::vector<std::shared_ptr<KAbstractTextureNode>> nodes;
    // Every GUID is resolved before the first change, so an unknown one ends the request with
    // nothing muted.
    for (const Value& item : list) nodes.push_back(NodeOf(graph, ParseGuid(item, "nodes")));
    // All or none: a selection muted by half would not be what the user asked for.
    for (const auto& node : nodes)
      if (muted && !node->MuteRefusal().empty()) throw KApiError(400, node->MuteRefusal());
    for (const auto& node : nodes) {
      journal.BeforeChanging(node);
      Mute(*node, muted);
      changed.push_back(node->GUID());
    }
    return true;
  }
  if (name == "SetLabel") {
    auto node = NodeOf(graph, ParseGuid(Member(op, "node"), "node"));
    std::string label = Label(op);
    // The journal comes before SetLabel, while the node still has its old label. `changed` is left
    // alone, so naming a node does not make it run again.
    journal.BeforeChanging(node);
    node->SetLabel(std::move(label));
    return true;
  }
  return false;
}

}  // namespace Quorvel::Kiln::KNodeMarkEdit
