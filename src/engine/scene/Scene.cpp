#include "engine/scene/Scene.h"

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
      c.started_ = true;
      c.Start();
    }
  });
  ForEachComponent(editMode, [](Component& c) {
    if (c.started_) c.Update();
  });
}

}  // namespace Engine
