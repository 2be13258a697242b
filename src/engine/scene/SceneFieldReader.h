#pragma once

#include <string>
#include <type_traits>

#include "engine/JsonFields.h"
#include "engine/Math.h"
#include "engine/scene/Event.h"
#include "engine/scene/Scene.h"

namespace Engine {

class ComponentRegistry;

/// Visitor that fills one component's stored fields from its scene-file entry. Plain values use
/// their JSON codecs; a reference field (`Transform*` or a pointer to a component type) holds the
/// name of an object of the same scene, or null; an `Event<>` field holds a list of calls
/// {"target": object, "component": type name, "method": name} that become its listeners.
/// Members that are absent keep their values. Errors are `FormatException`s naming the field.
class SceneFieldReader {
 public:
  SceneFieldReader(const Json::Value& in, const Scene& scene, const ComponentRegistry& registry)
      : in_(in), scene_(scene), registry_(registry) {}

  template <class T>
  void operator()(const char* name, T& field) {
    auto it = in_.find(name);
    if (it == in_.end()) return;
    try {
      Read(*it, field);
    } catch (const FormatException& e) {
      throw FormatException(std::string("Field '") + name + "': " + e.what());
    }
  }

 private:
  template <class T>
  void Read(const Json::Value& in, T& field) {
    if constexpr (std::is_same_v<T, Transform*>) {
      GameObject* object = ResolveObject(in);
      field = object ? &object->GetTransform() : nullptr;
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Component, std::remove_pointer_t<T>>) {
      GameObject* object = ResolveObject(in);
      field = object ? object->GetComponent<std::remove_pointer_t<T>>() : nullptr;
      if (object && !field)
        throw FormatException("Object '" + object->Name() + "' has no component of the field's type.");
    } else if constexpr (std::is_same_v<T, Event<>>) {
      ReadCalls(in, field);
    } else {
      Json::Codec<T>::Read(in, field);
    }
  }

  GameObject* ResolveObject(const Json::Value& reference) const;
  void ReadCalls(const Json::Value& calls, Event<>& event) const;

  const Json::Value& in_;
  const Scene& scene_;
  const ComponentRegistry& registry_;
};

}  // namespace Engine
