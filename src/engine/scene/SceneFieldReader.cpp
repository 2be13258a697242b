/*
 * Turns the names in scene data into pointers to objects and components of the scene being built.
 * ReadCalls resolves each call fully while loading, so a wrong name fails there and not when the
 * event is invoked. The scene must already hold the objects and components that the fields refer
 * to.
 */
#include "engine/scene/SceneFieldReader.h"

#include "engine/scene/ComponentRegistry.h"

namespace Engine {

// Null is a valid reference and gives a null pointer, while a name that matches nothing is an
// error.
GameObject* SceneFieldReader::ResolveObject(const Json::Value& reference) const {
  if (reference.is_null()) return nullptr;
  if (!reference.is_string()) Json::ShapeError("an object name or null", reference);
  GameObject* object = scene_.Find(reference.get<std::string>());
  if (!object) throw FormatException("No object named '" + reference.get<std::string>() + "' in the scene.");
  return object;
}

// Appends one listener per call and keeps those already in the event. For example, target "Menu",
// component "Engine.UI.Button" and method "Click" add a listener that clicks the first button on
// Menu.
void SceneFieldReader::ReadCalls(const Json::Value& calls, Event<>& event) const {
  if (!calls.is_array()) Json::ShapeError("an array of calls", calls);
  for (const Json::Value& call : calls) {
    if (!call.is_object()) Json::ShapeError("a call object", call);
    std::string typeName, methodName;
    Json::Codec<std::string>::Read(call.value("component", Json::Value()), typeName);
    Json::Codec<std::string>::Read(call.value("method", Json::Value()), methodName);
    // A missing target is read as null, so it ends in the same error as an explicit null.
    GameObject* target = ResolveObject(call.value("target", Json::Value()));
    if (!target) throw FormatException("A call needs a target object.");
    const ComponentRegistry::Entry* entry = registry_.Find(typeName);
    if (!entry) throw FormatException("Unknown component type '" + typeName + "'.");
    auto method = entry->methods.find(methodName);
    if (method == entry->methods.end())
      throw FormatException("'" + typeName + "' has no method '" + methodName + "' to call.");
    Component* component = nullptr;
    for (const auto& c : target->Components())
      if (entry->isInstance(*c)) {
        // The first match in attachment order wins, and a component of a derived type also
        // matches.
        component = c.get();
        break;
      }
    if (!component) throw FormatException("Object '" + target->Name() + "' has no '" + typeName + "'.");
    // The function is copied out of the registry, but the component is held by plain pointer, so
    // the listener may be invoked only while that component exists.
    event.AddListener([fn = method->second, component] { fn(*component); });
  }
}

}  // namespace Engine
