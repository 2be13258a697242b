#include "engine/Object.h"

#include <vector>

namespace Engine {

namespace {
std::vector<std::shared_ptr<Object>>& Pending() {
  static std::vector<std::shared_ptr<Object>> pending;
  return pending;
}
}  // namespace

void Object::DestroyNow() {
  if (destroyed_) return;
  destroyed_ = true;
  OnDestroy();
}

void Object::Destroy(const std::shared_ptr<Object>& object) {
  if (object && !object->destroyed_) Pending().push_back(object);
}

void Object::DestroyImmediate(const std::shared_ptr<Object>& object) {
  if (object) object->DestroyNow();
}

void EndOfFrame() {
  // Destroying may defer further objects; those wait for the next frame.
  std::vector<std::shared_ptr<Object>> batch;
  batch.swap(Pending());
  for (auto& object : batch) object->DestroyNow();
}

std::size_t PendingDestroyCount() { return Pending().size(); }

}  // namespace Engine
