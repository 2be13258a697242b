#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Engine {

/// Base of every engine object (textures, shaders, materials). Objects are held by
/// `std::shared_ptr`; destroying one frees what it holds on the GPU and marks it dead while the
/// handles that still point at it stay valid. Main thread only.
class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  /// Destroys `object` at the next `EndOfFrame()`, not during the call. Absent objects and
  /// objects already destroyed or pending are ignored.
  static void Destroy(const std::shared_ptr<Object>& object);
  /// Destroys `object` now (and takes it off the pending list).
  static void DestroyImmediate(const std::shared_ptr<Object>& object);

  bool IsDestroyed() const { return destroyed_; }

  /// True when `object` is present and not destroyed.
  template <class T>
  static bool IsAlive(const std::shared_ptr<T>& object) {
    return object && !object->IsDestroyed();
  }

 protected:
  /// Frees what the object holds outside the process heap; runs once, at destruction.
  virtual void OnDestroy() {}

 private:
  friend void EndOfFrame();
  void RunDestroy();

  std::string name_;
  bool destroyed_ = false;
  bool pending_ = false;
};

/// Runs the destructions that `Object::Destroy` deferred, including those requested while they run.
/// Every host loop and the CLI call it once per frame or command.
void EndOfFrame();

/// Number of objects waiting for the next `EndOfFrame()`.
std::size_t PendingDestroyCount();

}  // namespace Engine
