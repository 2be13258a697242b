/*
 * Queues objects for destruction in one process-wide list that EndOfFrame drains through
 * RunDestroy, whose flag keeps OnDestroy to a single run per object.
 */
#include "engine/Object.h"

#include <algorithm>
#include <vector>

namespace Engine {

namespace {

std::vector<std::shared_ptr<Object>>& Pending() {
  static std::vector<std::shared_ptr<Object>> pending;
  return pending;
}

}  // namespace

void Object::RunDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  pending_ = false;
  OnDestroy();
}

void Object::Destroy(const std::shared_ptr<Object>& object) {
  if (!object || object->destroyed_ || object->pending_) return;
  object->pending_ = true;
  Pending().push_back(object);
}

void Object::DestroyImmediate(const std::shared_ptr<Object>& object) {
  if (!object || object->destroyed_) return;
  if (object->pending_) std::erase(Pending(), object);
  object->RunDestroy();
}

void EndOfFrame() {
  // Destroying one object may defer others; they die in this same call.
  while (!Pending().empty()) {
    // Moving the list out lets OnDestroy queue more objects without disturbing this loop; an
    // object destroyed immediately in the meantime is skipped by RunDestroy.
    auto batch = std::move(Pending());
    Pending().clear();
    for (auto& object : batch) object->RunDestroy();
  }
}

std::size_t PendingDestroyCount() { return Pending().size(); }

}  // namespace Engine
