#pragma once

namespace Engine {

class GameObject;
class Transform;

/// Behaviour attached to a game object. The scene calls `Start` once, before the component's first
/// `Update`, and `Update` once per frame. In edit mode only components whose `RunInEditMode()` is
/// true are started and updated.
class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& GetGameObject() const { return *owner_; }
  Transform& GetTransform() const;

  virtual void Start() {}
  virtual void Update() {}
  virtual bool RunInEditMode() const { return false; }

  bool HasStarted() const { return started_; }

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_ = nullptr;
  bool started_ = false;
};

}  // namespace Engine
