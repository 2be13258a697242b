#include "GraphChecks.h"

#include <algorithm>
#include <map>
#include <memory>

#include "ResourceCheck.h"
#include "graph/IKStoredObject.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KNodeDescription.h"
#include "graph/KTypeRegistry.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln::Cli {

namespace {

using Engine::Json::Value;

/// The member `key` of `value` when `value` is an object that has it, else null. A const JSON
/// value's `operator[]` must not be used for this: on a missing key it is undefined.
const Value* Member(const Value& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

/// An element's object, whether stored as JSON text or (expanded) as the object itself.
Value ElementObject(const Value& element) {
  // The nullptr returned here and below becomes a JSON null, which the callers' is_object tests
  // then pass over.
  if (!element.is_object()) return nullptr;
  auto data = element.find("jsonData");
  if (data == element.end()) return nullptr;
  if (data->is_object()) return *data;
  if (!data->is_string()) return nullptr;
  try {
    return Engine::Json::Parse(data->get<std::string>());
  } catch (const std::exception&) {
    return nullptr;  // the load has said so already
  }
}

/// Adds "<where>: stored member '<path>' ..." for each member of `stored` that `reference` (what
/// the class writes) lacks, looking into the objects both have.
void UnreadMembers(const Value& stored, const Value& reference, const std::string& path,
                   const std::string& where, const std::string& reader, std::vector<std::string>& warnings) {
  if (!stored.is_object() || !reference.is_object()) return;
  for (const auto& [key, value] : stored.items()) {
    const std::string member = path.empty() ? key : path + "." + key;
    auto known = reference.find(key);
    if (known == reference.end())
      warnings.push_back(where + ": stored member '" + member + "' is read by no field of " + reader + ".");
    // An object a new node stores empty is a map of names the class reads whatever they are (an
    // instance's values).
    else if (!(known->is_object() && known->empty()))
      UnreadMembers(value, *known, member, where, reader, warnings);
  }
}

/// What a new object of the element's type writes, or null when the type is unknown.
Value ReferenceJson(const std::string& typeName) {
  auto type = KTypeRegistry::Find(typeName);
  if (!type) return nullptr;
  auto object = type->factory(nullptr);
  if (!object) return nullptr;
  // A node writes its mute and label only when set, and a new node has neither.
  if (dynamic_cast<KAbstractTextureNode*>(object.get()))
    object->ReadStored({{"drawState", {{"muted", true}, {"label", "-"}}}});
  Value json;
  object->WriteStored(json);
  return json;
}

void CheckElements(const Value& list, const char* noun, std::map<std::string, Value>& references,
                   std::vector<std::string>& warnings) {
  if (!list.is_array()) return;
  for (const Value& element : list) {
    const Value object = ElementObject(element);
    const Value* typeInfo = Member(element, "typeInfo");
    const Value* name = typeInfo ? Member(*typeInfo, "fullName") : nullptr;
    if (!object.is_object() || !name || !name->is_string()) continue;
    const std::string typeName = name->get<std::string>();
    auto [it, added] = references.try_emplace(typeName);
    if (added) it->second = ReferenceJson(typeName);
    std::string guid;
    for (const char* key : {"guidString", "guidSerialized"})
      if (object.contains(key) && object[key].is_string()) guid = object[key].get<std::string>();
    const std::string className = typeName.substr(typeName.rfind('.') + 1);
    UnreadMembers(object, it->second, "", std::string(noun) + " " + guid, className, warnings);
  }
}

std::string NodeLabel(const KAbstractTextureNode& node) {
  return "node " + node.GUID().ToString() + " (" + std::string(node.Descriptor().title) + ")";
}

/// What the kind's setter would not have kept, stored as it is: numbers outside their range (the
/// render clamps them or draws with them unclamped) and enumeration numbers that name no member.
void CheckStoredValues(KAbstractTextureNode& node, std::vector<std::string>& warnings) {
  const Value current = CurrentValues(node);
  for (const KParameterDescription& p : DescribeNode(node).parameters) {
    const Value* value = Member(current, p.name.c_str());
    if (!value) continue;
    std::vector<double> numbers;
    if (value->is_number()) numbers.push_back(value->get<double>());
    if (p.type == "vector2" && value->is_object())
      for (const char* axis : {"x", "y"})
        if (const Value* v = Member(*value, axis); v && v->is_number()) numbers.push_back(v->get<double>());
    for (double n : numbers)
      if ((p.min && n < *p.min) || (p.max && n > *p.max)) {
        warnings.push_back(NodeLabel(node) + ": '" + p.name + "' is " + value->dump() + ", outside " +
                           p.RangeText() + ", where its setter would have kept it.");
        break;
      }
    if (!p.members.empty() && value->is_number_integer() &&
        std::ranges::none_of(p.members,
                             [&](const KEnumMemberDescription& m) { return m.value == value->get<int>(); })) {
      std::string members;
      for (const KEnumMemberDescription& m : p.members)
        members += (members.empty() ? "" : ", ") + m.name + " " + std::to_string(m.value);
      warnings.push_back(NodeLabel(node) + ": '" + p.name + "' is " + value->dump() +
                         ", which names no member (" + members + ").");
    }
  }
}

/// The elements of the stored graph data's list `key`, each as its object.
std::vector<Value> StoredElements(const Value& stored, const char* key) {
  std::vector<Value> objects;
  const Value* element = Member(stored, "graphDataSerialized");
  const Value data = element ? ElementObject(*element) : Value();
  if (const Value* list = Member(data, key); list && list->is_array())
    for (const Value& item : *list) objects.push_back(ElementObject(item));
  return objects;
}

std::string TextMember(const Value& object, const char* key) {
  const Value* value = Member(object, key);
  return value && value->is_string() ? value->get<std::string>() : "";
}

}  // namespace

std::vector<std::string> LostEdgeLines(const Value& stored, KGraph& graph) {
  std::vector<std::string> lines;
  const KGraphData& data = *graph.GraphData();
  std::vector<std::string> storedNodes;
  for (const Value& node : StoredElements(stored, "nodesSerialized"))
    storedNodes.push_back(TextMember(node, "guidString"));
  for (const Value& edge : StoredElements(stored, "edgesSerialized")) {
    const auto guid = Engine::Guid::TryParse(TextMember(edge, "guidSerialized"));
    if (!guid || data.GetEdgeByGUID(*guid)) continue;
    for (const auto& [key, end] : {std::pair{"outputSlot", "output"}, std::pair{"inputSlot", "input"}}) {
      const Value* slot = Member(edge, key);
      const std::string nodeText = slot ? TextMember(*slot, "nodeGuidSerialized") : "";
      const Value* slotId = slot ? Member(*slot, "slotId") : nullptr;
      const auto nodeGuid = Engine::Guid::TryParse(nodeText);
      if (!nodeGuid || !slotId || !slotId->is_number_integer()) continue;
      const auto node = data.GetNodeByGUID(*nodeGuid);
      const std::string where = "edge " + guid->ToString() + ": its " + end + " end names ";
      if (!node) {
        if (std::ranges::find(storedNodes, nodeText) == storedNodes.end())
          lines.push_back(where + "node " + nodeText +
                          ", which the graph does not have; the edge is left out.");
      } else if (std::ranges::none_of(node->Slots(),
                                      [&](const auto& s) { return s->Id() == slotId->get<long long>(); })) {
        lines.push_back(where + "slot " + slotId->dump() + " of " + NodeLabel(*node) +
                        ", which has no such slot; the edge is left out.");
      }
    }
  }
  return lines;
}

std::vector<std::string> GraphWarnings(const Value& stored, KGraph& graph) {
  std::vector<std::string> warnings;
  UnreadMembers(stored, graph.Store(), "", "the graph", "the graph asset", warnings);
  if (const Value* element = Member(stored, "graphDataSerialized")) {
    const Value data = ElementObject(*element);
    const Value reference = {{"nodesSerialized", Value::array()}, {"edgesSerialized", Value::array()}};
    UnreadMembers(data, reference, "", "the graph data", "KGraphData", warnings);
    if (data.is_object()) {
      std::map<std::string, Value> references;
      if (const Value* nodes = Member(data, "nodesSerialized"))
        CheckElements(*nodes, "node", references, warnings);
      if (const Value* edges = Member(data, "edgesSerialized"))
        CheckElements(*edges, "edge", references, warnings);
    }
  }

  const KGraphData& data = *graph.GraphData();
  for (const auto& edge : data.Edges()) {
    const auto from = data.FindSlot(edge->OutputSlot());
    const auto to = data.FindSlot(edge->InputSlot());
    if ((from && from->SlotType() != KSlotType::Output) || (to && to->SlotType() != KSlotType::Input))
      warnings.push_back(
          "edge " + edge->GUID().ToString() +
          " links slots of the wrong direction (an input as its start or an output as its end); "
          "it links nothing.");
  }

  // Nodes and edges are looked up apart, so a shared GUID loads; but a GUID is meant to name one
  // element, and a tool that finds elements by GUID alone would find either.
  for (const auto& edge : data.Edges())
    if (const auto node = data.GetNodeByGUID(edge->GUID()))
      warnings.push_back("edge " + edge->GUID().ToString() + " has the GUID of node " +
                         node->GUID().ToString() + " (" + std::string(node->Descriptor().title) +
                         "); a GUID should name one element.");

  for (const auto& node : data.Nodes()) {
    CheckStoredValues(*node, warnings);
    // The editor refuses such a mute; a hand edit can still store one, and the render then fails.
    if (node->Muted() && !node->MuteRefusal().empty())
      warnings.push_back(NodeLabel(*node) + ": stored muted, which fails the render: " + node->MuteRefusal());
  }

  std::map<std::string, int> ids;
  for (const auto& output : data.GetNodeOfType<KOutputNode>()) {
    ++ids[output->OutputId().value.value_or("")];
    if (output->OutputId().value.value_or("").empty())
      warnings.push_back(NodeLabel(*output) + " has an empty output id; render refuses to save it.");
    const bool fed = std::ranges::any_of(data.Edges(), [&](const auto& edge) {
      return edge->InputSlot().NodeGuid() == output->GUID() && data.FindSlot(edge->OutputSlot());
    });
    if (!fed) warnings.push_back(NodeLabel(*output) + " has nothing connected to its input; it saves black.");
  }
  for (const auto& [id, count] : ids)
    if (count > 1)
      warnings.push_back(std::to_string(count) + " Output nodes have the output id \"" + id +
                         "\"; rendering them into one folder needs a --name with {usage} or the like.");

  for (const MissingResource& missing : CheckResources(graph, ResourceProbe::Find).missing)
    warnings.push_back(missing.message);
  return warnings;
}

}  // namespace Quorvel::Kiln::Cli
