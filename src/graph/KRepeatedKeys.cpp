/*
 * Explains a repeated-key message by searching the stored document for the elements that share the
 * key. RepeatedKeyReason cuts the key off the message, lets Elements unpack the node and edge
 * lists, and picks the explanation by the key's form: a key containing " slot " is an input where
 * edges meet, any other is a GUID looked for among nodes and then edges. The helpers answer
 * malformed data with null or empty text, so a damaged document gives a poorer explanation or
 * none.
 */
#include "graph/KRepeatedKeys.h"

#include <optional>
#include <vector>

#include "graph/KAbstractTextureNode.h"
#include "graph/KSlot.h"
#include "graph/KTypeRegistry.h"

namespace Quorvel::Kiln {

namespace {

using Engine::Json::Value;

// Must match the start of the message exactly, since everything after it is taken as the key.
constexpr std::string_view kRepeatedKey = "An item with the same key has already been added. Key: ";

/// The object an element stores, as text or (expanded) as itself; null when it holds none.
Value Inner(const Value& element, const char* key) {
  if (!element.is_object() || !element.contains(key)) return nullptr;
  const Value& data = element[key];
  if (data.is_object()) return data;
  if (!data.is_string()) return nullptr;
  try {
    return Engine::Json::Parse(data.get<std::string>());
  } catch (const std::exception&) {
    // Text that does not parse counts as no object, so one bad element does not stop the search.
    return nullptr;
  }
}

std::string Text(const Value& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_string()
             ? object[key].get<std::string>()
             : "";
}

// An element with unreadable data stays in the list with a null object and an empty GUID.
struct Element {
  std::string guid;
  std::string typeName;
  Value object;
};

std::vector<Element> Elements(const Value& data, const char* list, const char* guidKey) {
  std::vector<Element> elements;
  if (!data.is_object() || !data.contains(list) || !data[list].is_array()) return elements;
  for (const Value& element : data[list]) {
    Value object = Inner(element, "jsonData");
    const Value typeInfo =
        element.is_object() && element.contains("typeInfo") ? element["typeInfo"] : Value();
    // Braced initialisers run left to right, so the GUID is read before the object is moved away.
    elements.push_back({Text(object, guidKey), Text(typeInfo, "fullName"), std::move(object)});
  }
  return elements;
}

/// The kind's title and the name of its slot `slotId`, from a new node of the type.
std::pair<std::string, std::string> TitleAndSlot(const std::string& typeName, long long slotId) {
  const std::optional<KStoredType> type = KTypeRegistry::Find(typeName);
  // The cast gives null for a stored type that is not a node; the title then falls back to the
  // stored type name.
  auto node = type ? std::dynamic_pointer_cast<KAbstractTextureNode>(type->factory(nullptr)) : nullptr;
  if (!node) return {typeName, ""};
  for (const auto& slot : node->Slots())
    if (slot->Id() == slotId) return {std::string(node->Descriptor().title), slot->Name()};
  return {std::string(node->Descriptor().title), ""};
}

/// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i)
    list += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return list;
}

}  // namespace

std::string RepeatedKeyReason(const Value& stored, std::string_view message) {
  if (!message.starts_with(kRepeatedKey) || !stored.is_object()) return "";
  std::string key(message.substr(kRepeatedKey.size()));
  const Value data =
      stored.contains("graphDataSerialized") ? Inner(stored["graphDataSerialized"], "jsonData") : Value();
  const auto nodes = Elements(data, "nodesSerialized", "guidString");
  const auto edges = Elements(data, "edgesSerialized", "guidSerialized");

  if (const auto at = key.find(" slot "); at != key.npos) {
    const std::string nodeGuid = key.substr(0, at);
    long long slotId = -1;
    try {
      // Skips the six characters of " slot ": in "G slot 3" the match is at 1, so the number is
      // read from 7.
      slotId = std::stoll(key.substr(at + 6));
    } catch (const std::exception&) {
      return "";
    }
    std::vector<std::string> into;
    for (const Element& edge : edges) {
      const Value input = edge.object.is_object() ? edge.object.value("inputSlot", Value()) : Value();
      // The integer check comes before the conversion, so a slot id of another type is passed
      // over.
      if (Text(input, "nodeGuidSerialized") == nodeGuid && input.is_object() && input.contains("slotId") &&
          input["slotId"].is_number_integer() && input["slotId"].get<long long>() == slotId)
        into.push_back(edge.guid);
    }
    std::string typeName;
    for (const Element& node : nodes)
      if (node.guid == nodeGuid) typeName = node.typeName;
    const auto [title, slot] = TitleAndSlot(typeName, slotId);
    return " (edges " + Listed(into) + (into.size() == 2 ? " both" : " all") + " end at input slot " +
           std::to_string(slotId) + (slot.empty() ? "" : " \"" + slot + "\"") + " of node " + nodeGuid +
           " (" + title + "); an input takes one edge)";
  }

  // Without a slot part the key is compared whole as a GUID; slot id -1 is passed because only the
  // title is used.
  std::vector<std::string> titles;
  for (const Element& node : nodes)
    if (node.guid == key) titles.push_back(TitleAndSlot(node.typeName, -1).first);
  if (titles.size() > 1)
    return " (" + std::to_string(titles.size()) + " nodes have this GUID: " + Listed(titles) +
           "; a GUID names one node)";
  // Reached only when fewer than two nodes carry the GUID; each match adds one.
  std::size_t sharing = 0;
  for (const Element& edge : edges) sharing += edge.guid == key;
  if (sharing > 1) return " (" + std::to_string(sharing) + " edges have this GUID; a GUID names one edge)";
  return "";
}

}  // namespace Quorvel::Kiln
