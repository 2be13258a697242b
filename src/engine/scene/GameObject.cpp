/*
 * Attaches a component to its object, which takes ownership of it.
 */
#include "engine/scene/GameObject.h"

#include "engine/Exceptions.h"

namespace Engine {

Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) throw ArgumentNullException("component", "Value cannot be null.");
  // Set on attaching because GetGameObject and GetTransform dereference the owner without a null
  // check.
  component->owner_ = this;
  components_.push_back(std::move(component));
  return *components_.back();
}

}  // namespace Engine
