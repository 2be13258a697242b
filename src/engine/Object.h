#pragma once

#include <memory>
#include <string>

namespace Engine {

/// Base of every engine object (textures, materials, ...). Objects are held by std::shared_ptr;
/// destroying one frees what it holds on the GPU at once or at the end of the frame, and from
/// then on it counts as absent for `IsAlive`, whoever still holds a pointer to it.
class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  /// Destroys `object` at the end of the current frame (`Engine::EndOfFrame()`).
  static void Destroy(const std::shared_ptr<Object>& object);
  /// Destroys `object` now.
  static void DestroyImmediate(const std::shared_ptr<Object>& object);

  bool IsDestroyed() const { return destroyed_; }

  /// True when `object` is set and not destroyed: what "the object exists" means to callers.
  template <class T>
  static bool IsAlive(const std::shared_ptr<T>& object) {
    return object && !object->IsDestroyed();
  }

 protected:
  /// Frees what the object holds; runs once, when the object is destroyed.
  virtual void OnDestroy() {}

 private:
  friend void EndOfFrame();
  void DestroyNow();

  std::string name_;
  bool destroyed_ = false;
};

/// Runs the destructions deferred during this frame. Every host loop and the CLI call it.
void EndOfFrame();

/// Number of objects waiting for `EndOfFrame`.
std::size_t PendingDestroyCount();

}  // namespace Engine
