/*
 * Describes node kinds and gets or sets a node's parameters by stored key. Each of these passes a
 * visitor from the header over the node's stored fields: one collects descriptions, one collects
 * current values, and one looks for a single name and assigns it. Kind descriptions come from a
 * newly made node, so that edits to an existing node don't pass for defaults. The `ToJson`
 * overloads then turn the finished description into JSON, the one for a whole node calling those
 * for slots and parameters.
 */
#include "graph/KNodeDescription.h"

#include <memory>

#include "engine/Exceptions.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KTypeRegistry.h"

namespace Quorvel::Kiln {

namespace {

KNodeDescription Describe(KAbstractTextureNode& node) {
  KNodeDescription description;
  description.typeName = std::string(node.TypeFullName());
  description.className = std::string(node.ClassName());
  // The descriptor holds string views, and callers here may destroy the node as soon as this
  // returns, so its texts must outlive the node.
  description.descriptor = node.Descriptor();
  for (const auto& slot : node.Slots())
    description.slots.push_back({slot->Id(), slot->Name(), slot->SlotType(), slot->DataType()});
  KParameterDescriber describer(description.parameters);
  node.DescribeStored(describer);
  return description;
}

}  // namespace

KNodeDescription DescribeNodeKind(const KNodeKind& kind) {
  auto node = std::dynamic_pointer_cast<KAbstractTextureNode>(kind.factory(nullptr));
  // The cast gives null both for an object of another class and for a factory that returned
  // nothing, so both end here.
  if (!node) throw Engine::InvalidOperationException(std::string(kind.fullName) + " is not a node kind.");
  return Describe(*node);
}

KNodeDescription DescribeNode(const KAbstractTextureNode& node) {
  // A new node of the kind holds the defaults; a kind made outside the registry is read as it is.
  if (const auto type = KTypeRegistry::Find(node.TypeFullName()))
    if (auto fresh = std::dynamic_pointer_cast<KAbstractTextureNode>(type->factory(nullptr)))
      return Describe(*fresh);
  // The visitors bind fields by non-const reference, hence the cast; `KParameterDescriber` only
  // writes the fields out as JSON. Here a default is the node's present value, unless a row beside
  // the field states the initial one.
  return Describe(const_cast<KAbstractTextureNode&>(node));
}

Engine::Json::Value CurrentValues(KAbstractTextureNode& node) {
  // Starting from an object makes a node without parameters give `{}` rather than null.
  Engine::Json::Value values = Engine::Json::Value::object();
  KParameterValueReader reader(values);
  node.ReadParameterValues(reader);
  return values;
}

bool SetParameter(KAbstractTextureNode& node, std::string_view name, const Engine::Json::Value& value) {
  KParameterSetter setter(node, name, value);
  node.SetStoredParameter(setter);
  return setter.Found();
}

Engine::Json::Value KParameterDescription::BoundJson(double bound) const {
  if (type == "int") return static_cast<std::int64_t>(bound);
  return bound;
}

std::string KParameterDescription::RangeText() const {
  auto text = [this](double bound) { return BoundJson(bound).dump(); };
  // Both bounds are tested first, as either later test alone would drop the other bound: an int
  // with 0 and 100 gives "0 to 100", with only 1 as minimum "at least 1".
  if (min && max) return text(*min) + " to " + text(*max);
  if (min) return "at least " + text(*min);
  if (max) return "at most " + text(*max);
  return "";
}

Engine::Json::Value ToJson(const KSlotDescription& slot) {
  return {{"id", slot.id},
          {"name", slot.name},
          {"direction", slot.direction == KSlotType::Input ? "input" : "output"},
          {"dataType", slot.dataType == KSlotDataType::Gray ? "Gray" : "RGBA"}};
}

Engine::Json::Value ToJson(const KParameterDescription& p) {
  using Engine::Json::Value;
  Value entry = {{"name", p.name}, {"type", p.type}, {"default", p.defaultValue}};
  // Tests whether a bound exists, not its value, so a minimum of 0 is still written.
  if (p.min) entry["min"] = p.BoundJson(*p.min);
  if (p.max) entry["max"] = p.BoundJson(*p.max);
  if (!p.members.empty()) {
    Value members = Value::array();
    for (const KEnumMemberDescription& m : p.members)
      members.push_back({{"name", m.name}, {"value", m.value}});
    entry["members"] = std::move(members);
  }
  if (!p.text.empty()) entry["text"] = p.text;
  if (!p.example.is_null()) entry["example"] = p.example;
  return entry;
}

Engine::Json::Value ToJson(const KNodeDescription& description) {
  using Engine::Json::Value;
  const KNodeDescriptor& d = description.descriptor;
  Value slots = Value::array();
  for (const KSlotDescription& slot : description.slots) slots.push_back(ToJson(slot));
  Value parameters = Value::array();
  for (const KParameterDescription& p : description.parameters) parameters.push_back(ToJson(p));
  return {{"typeName", description.typeName},
          {"class", description.className},
          {"title", d.title},
          {"creationMenu", d.creationMenu},
          {"icon", d.icon},
          {"documentation", d.documentation},
          {"shader", d.shader},
          {"slots", std::move(slots)},
          {"parameters", std::move(parameters)}};
}

}  // namespace Quorvel::Kiln
