#include "graph/KGraphSerializer.h"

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
  if (!element.typeInfo.IsValid())
    throw Engine::ArgumentException("Cannot deserialize the item, object type is invalid.");
  auto type = GetTypeFromSerializedData(element.typeInfo);
  if (!type) throw Engine::ArgumentException("Cannot deserialize the item, object type not found.");
  return type->factory(owner);
}

void KGraphSerializer::ReadJsonInto(const KSerializedElement& element, IKStoredObject& item) {
  if (!element.jsonData || element.jsonData->empty()) return;
  item.ReadStored(Engine::Json::Parse(*element.jsonData));
}

std::string KGraphSerializer::WrongKindMessage(const KSerializedElement& element) {
  return "Cannot deserialize the item, object type " + element.typeInfo.fullName.value_or("") +
         " is not of the kind expected here.";
}

}  // namespace Quorvel::Kiln
