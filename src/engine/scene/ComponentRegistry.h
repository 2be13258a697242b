#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/Component.h"
#include "engine/scene/SceneFieldReader.h"

namespace Engine {

/// Component types that scene files may name, by full type name, with the methods that scene
/// data may bind to events.
class ComponentRegistry {
 public:
  using Method = std::function<void(Component&)>;
  struct Entry {
    std::string typeName;
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component&)> isInstance;
    std::function<void(Component&, SceneFieldReader&)> readFields;
    std::map<std::string, Method, std::less<>> methods;
  };

  template <class T>
  class Registration {
   public:
    explicit Registration(Entry& entry) : entry_(entry) {}
    /// Makes `method` callable from scene data under `name`.
    Registration& Method(std::string name, void (T::*method)()) {
      entry_.methods[std::move(name)] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
      return *this;
    }

   private:
    Entry& entry_;
  };

  /// A registry that knows the engine's own component types.
  ComponentRegistry();

  /// Adds type `T` under `typeName`, replacing an earlier entry of that name. `T` declares its
  /// scene fields in `VisitStored`.
  template <class T>
  Registration<T> Register(std::string typeName) {
    Entry& entry = entries_[typeName];
    entry = Entry{typeName,
                  [] { return std::make_unique<T>(); },
                  [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
                  [](Component& c, SceneFieldReader& reader) { static_cast<T&>(c).VisitStored(reader); },
                  {}};
    return Registration<T>(entry);
  }

  /// The entry of `typeName`, or null.
  const Entry* Find(std::string_view typeName) const;

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace Engine
