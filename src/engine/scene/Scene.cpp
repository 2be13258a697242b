/*
 * Runs a scene's frame as a start pass, an update pass and a final removal of the objects queued
 * by Destroy. Both component passes share one index-based walk, and components already started are
 * skipped by the first. Because removal waits until both passes are over, object pointers held by
 * components stay valid while they run.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <unordered_set>

namespace Engine {

GameObject& Scene::CreateGameObject(std::string name) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  return *objects_.back();
}

GameObject* Scene::Find(std::string_view name) const {
  for (const auto& object : objects_)
    if (object->Name() == name) return object.get();
  return nullptr;
}

template <class F>
void Scene::ForEachComponent(bool editMode, F&& f) {
  // Indices, not iterators: a component may create objects or components while it runs.
  const std::size_t objectCount = objects_.size();
  for (std::size_t i = 0; i < objectCount; ++i) {
    // The reference survives growth of the list, since the vector holds pointers and the objects
    // themselves do not move.
    GameObject& object = *objects_[i];
    const std::size_t componentCount = object.Components().size();
    for (std::size_t j = 0; j < componentCount; ++j) {
      Component& c = *object.Components()[j];
      if (!editMode || c.RunInEditMode()) f(c);
    }
  }
}

void Scene::Update(bool editMode) {
  ForEachComponent(editMode, [](Component& c) {
    if (!c.started_) {
      // Set before the call, so a Start that throws is not run again on the next frame.
      c.started_ = true;
      c.Start();
    }
  });
  ForEachComponent(editMode, [](Component& c) {
    // This pass takes fresh counts and so meets objects created during the start pass; their
    // components have not started and wait.
    if (c.started_) c.Update();
  });
  RemovePendingObjects();
}

void Scene::Destroy(GameObject& object) {
  // An object of another scene is ignored, since this scene could not remove it from its own list.
  if (&object.GetScene() != this || IsPendingDestroy(object)) return;
  pendingDestroy_.push_back(&object);
}

bool Scene::IsPendingDestroy(const GameObject& object) const {
  return std::ranges::find(pendingDestroy_, &object) != pendingDestroy_.end();
}

void Scene::RemovePendingObjects() {
  if (pendingDestroy_.empty()) return;
  // Children go with their parent, so no surviving transform points at a removed one.
  std::unordered_set<const GameObject*> doomed;
  std::vector<Transform*> stack;
  for (GameObject* object : pendingDestroy_) stack.push_back(&object->GetTransform());
  pendingDestroy_.clear();
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    // An object can be reached twice, as when both a parent and its child were queued; the second
    // visit stops here.
    if (!doomed.insert(&t->GetGameObject()).second) continue;
    // Leaves the parent's child list while that parent is not marked for removal. The world pose
    // no longer matters, so it is not preserved.
    if (t->Parent() && !doomed.contains(&t->Parent()->GetGameObject())) t->SetParent(nullptr, false);
    for (Transform* child : t->Children()) stack.push_back(child);
  }
  // Destruction order within the list does not matter, because each transform's destructor unlinks
  // it from its parent and children.
  std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) { return doomed.contains(o.get()); });
}

}  // namespace Engine
