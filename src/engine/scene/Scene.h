#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"

namespace Engine {

/// A named set of game objects, owned by the scene, in creation order.
class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }

  GameObject& CreateGameObject(std::string name);
  /// The first object with this name, or null.
  GameObject* Find(std::string_view name) const;
  const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }

  /// Every component of type `T` (or derived from it), in object then component order.
  template <class T>
  std::vector<T*> FindComponents() const {
    std::vector<T*> found;
    for (const auto& object : objects_)
      for (const auto& c : object->Components())
        if (auto* typed = dynamic_cast<T*>(c.get())) found.push_back(typed);
    return found;
  }
  template <class T>
  T* FindComponent() const {
    auto found = FindComponents<T>();
    return found.empty() ? nullptr : found.front();
  }

  /// One frame: starts the components that have not started yet, then updates every started
  /// one. Components added during the frame start on the next one. In edit mode only components
  /// that run in edit mode take part. Objects handed to `Destroy` are removed last.
  void Update(bool editMode = false);

  /// Removes `object` and every object below it in the transform hierarchy at the end of the
  /// current frame (the end of `Update`), not during the call, so components that still hold it
  /// may use it for the rest of the frame. Repeated requests are ignored.
  void Destroy(GameObject& object);
  /// True while `object` waits for the end of the frame to be removed.
  bool IsPendingDestroy(const GameObject& object) const;

 private:
  template <class F>
  void ForEachComponent(bool editMode, F&& f);
  void RemovePendingObjects();

  std::string name_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> pendingDestroy_;
};

}  // namespace Engine
