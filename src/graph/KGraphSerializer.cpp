/*
 * Converts single stored objects to elements and back, and words the errors for elements that
 * cannot be read. Reading takes two steps: `CreateInstance` makes an object from the registered
 * type name, then `ReadJsonInto` fills it, so the templates in the header can check its kind in
 * between. Those templates also catch failures in lists and pass them to `LogElementError`, so one
 * bad element does not stop the rest.
 */
#include "graph/KGraphSerializer.h"

#include "engine/Guid.h"

namespace Quorvel::Kiln {

std::string KGraphSerializer::KSerializedElement::ToString() const {
  return typeInfo.fullName.value_or("") + ": { " + jsonData.value_or("") + " }";
}

std::optional<KStoredType> KGraphSerializer::GetTypeFromSerializedData(const KTypeInfo& typeInfo) {
  if (!typeInfo.IsValid()) return std::nullopt;
  return KTypeRegistry::Find(*typeInfo.fullName);
}

KGraphSerializer::KSerializedElement KGraphSerializer::Serialize(
    const std::shared_ptr<IKStoredObject>& item) {
  if (!item) throw Engine::ArgumentNullException("item", "Cannot serialize null item");
  Engine::Json::Value json;
  item->WriteStored(json);
  // Text that is not valid UTF-8 would make the whole item unstorable; replacing the bad bytes
  // keeps the rest of it.
  return {{std::string(item->TypeFullName())},
          json.dump(-1, ' ', false, Engine::Json::Value::error_handler_t::replace)};
}

std::shared_ptr<IKStoredObject> KGraphSerializer::CreateInstance(const KSerializedElement& element,
                                                                 KGraph* owner) {
  // The lookup below returns nothing for both an invalid and an unknown name, so this check comes
  // first to give each its own message.
  if (!element.typeInfo.IsValid())
    throw Engine::ArgumentException("Cannot deserialize the item, object type is invalid.");
  auto type = GetTypeFromSerializedData(element.typeInfo);
  if (!type) throw Engine::ArgumentException("Cannot deserialize the item, object type not found.");
  return type->factory(owner);
}

void KGraphSerializer::ReadJsonInto(const KSerializedElement& element, IKStoredObject& item) {
  // With absent or empty text the object keeps the state its factory gave it, and no error is
  // raised.
  if (!element.jsonData || element.jsonData->empty()) return;
  item.ReadStored(Engine::Json::Parse(*element.jsonData));
}

namespace {

// Stored text goes into error lines; control characters would reach the terminal raw.
std::string Printable(std::string_view text) {
  std::string out(text.substr(0, 200));
  // The cast matters where `char` is signed: bytes from 0x80 up would be negative, compare below
  // 0x20 and turn UTF-8 text into question marks.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

/// The GUID the element's text gives, when the text parses and holds a well-formed one.
std::optional<Engine::Guid> StoredGuid(const KGraphSerializer::KSerializedElement& element) {
  if (!element.jsonData) return std::nullopt;
  // This runs while another failure is being reported, often for the same unparsable text, so a
  // second exception is swallowed and the caller names the element by position.
  try {
    const Engine::Json::Value json = Engine::Json::Parse(*element.jsonData);
    if (!json.is_object()) return std::nullopt;
    // The first key holding a string decides: if "guidString" is malformed, "guidSerialized" is
    // not tried.
    for (const char* key : {"guidString", "guidSerialized"})
      if (auto it = json.find(key); it != json.end() && it->is_string())
        return Engine::Guid::TryParse(it->get<std::string>());
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace

void KGraphSerializer::LogElementError(std::string_view noun, std::size_t index, std::size_t count,
                                       const KSerializedElement& element, std::string_view reason) {
  std::string line(noun);
  if (auto guid = StoredGuid(element))
    line += " " + guid->ToString();
  else
    line += " " + std::to_string(index + 1) + " of " + std::to_string(count);
  line += element.typeInfo.IsValid() ? " (" + Printable(*element.typeInfo.fullName) + ")" : " (no type name)";
  line += ": ";
  line += reason;
  Engine::Debug::LogError(line);
}

std::string KGraphSerializer::WrongKindMessage(const KSerializedElement& element) {
  return "Cannot deserialize the item, object type " + element.typeInfo.fullName.value_or("") +
         " is not of the kind expected here.";
}

}  // namespace Quorvel::Kiln
