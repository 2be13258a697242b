/*
 * Stores position, rotation and scale relative to the parent and derives world values by walking
 * up the parents. Nothing is cached, so a world query reflects the ancestors' present state and
 * costs more with depth. World setters convert into the parent's space before storing. Parent and
 * child links mirror each other, and SetParent and the destructor must change both sides together.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Exceptions.h"

namespace Engine {

namespace {

constexpr Vector3 kWorldUp{0, 1, 0};
constexpr Vector3 kWorldForward{0, 0, 1};

// Rejects zero, infinite and NaN vectors, which normalize would turn into NaN rotations.
bool IsUsableDirection(Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && glm::dot(v, v) > 0;
}

}  // namespace

// Returns the shortest rotation between two directions of any length, or identity when either is
// unusable.
Quaternion FromToRotation(Vector3 from, Vector3 to) {
  if (!IsUsableDirection(from) || !IsUsableDirection(to)) return {1, 0, 0, 0};
  const Vector3 a = glm::normalize(from);
  const Vector3 b = glm::normalize(to);
  const float d = glm::dot(a, b);
  // Near 180 degrees both 1 + d and the cross product approach zero, so the general formula below
  // has no axis left to normalise.
  if (d < -0.999999f) {
    // Opposite directions: any axis at right angles to them turns one into the other.
    Vector3 axis = glm::cross(Vector3(1, 0, 0), a);
    // The x axis gives no perpendicular when a lies along it, as for (1, 0, 0), so y is used then.
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(Vector3(0, 1, 0), a);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  const Vector3 c = glm::cross(a, b);
  // Normalising (1 + cos, axis * sin) yields the half-angle quaternion without trigonometry. At 90
  // degrees, d is 0 and c has length 1, giving about (0.707, 0.707 * axis).
  return glm::normalize(Quaternion(1 + d, c.x, c.y, c.z));
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
  if (!IsUsableDirection(forward)) return {1, 0, 0, 0};
  const Vector3 z = glm::normalize(forward);
  Vector3 x = glm::cross(up, z);
  // With up parallel to forward there is no sideways axis, so the roll is left to the shortest
  // rotation.
  if (!IsUsableDirection(x) || glm::dot(x, x) < 1e-12f) return FromToRotation(kWorldForward, z);
  x = glm::normalize(x);
  // Recomputed from z and x, so the axes stay at right angles even when up was tilted towards
  // forward.
  const Vector3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

// Applied to a vector, the product turns about z first, then x, then y, because the rightmost
// factor acts first.
Quaternion EulerRotation(Vector3 degrees) {
  const Vector3 r = glm::radians(degrees);
  return glm::angleAxis(r.y, Vector3(0, 1, 0)) * glm::angleAxis(r.x, Vector3(1, 0, 0)) *
         glm::angleAxis(r.z, Vector3(0, 0, 1));
}

Transform::~Transform() {
  if (parent_) std::erase(parent_->children_, this);
  // Children become roots and keep their local values, which from then on count as world values.
  for (Transform* child : children_) child->parent_ = nullptr;
}

Vector3 Transform::Position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 value) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(value) : value;
}

Quaternion Transform::Rotation() const {
  return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion value) {
  value = glm::normalize(value);
  // Removes the parent's share: under a parent turned 30 degrees about y, a world turn of 90 about
  // y is stored as 60.
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * value) : value;
}

Vector3 Transform::Up() const { return Rotation() * kWorldUp; }
Vector3 Transform::Forward() const { return Rotation() * kWorldForward; }
Vector3 Transform::Right() const { return Rotation() * Vector3(1, 0, 0); }

void Transform::SetUp(Vector3 value) {
  // The rotation is rebuilt from world up, so any earlier turn about the up axis is lost.
  if (IsUsableDirection(value)) SetRotation(FromToRotation(kWorldUp, value));
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
  const Vector3 direction = worldPoint - Position();
  // A target at the transform's own position gives no direction and leaves the rotation as it was.
  if (IsUsableDirection(direction)) SetRotation(LookRotation(direction, worldUp));
}

Vector3 Transform::TransformPoint(Vector3 localPoint) const {
  return Vector3(LocalToWorldMatrix() * Vector4(localPoint, 1));
}

Vector3 Transform::InverseTransformPoint(Vector3 worldPoint) const {
  return Vector3(WorldToLocalMatrix() * Vector4(worldPoint, 1));
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
  // Scale acts first, then rotation, then translation: with scale 2, no rotation and position (5,
  // 0, 0), local (1, 0, 0) becomes (7, 0, 0).
  const Matrix4x4 local = glm::translate(Matrix4x4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                          glm::scale(Matrix4x4(1), localScale_);
  return parent_ ? parent_->LocalToWorldMatrix() * local : local;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  // Checked before any link changes, so a refused parent leaves the hierarchy as it was.
  for (Transform* t = parent; t; t = t->parent_)
    if (t == this)
      throw ArgumentException("A transform cannot be parented to itself or its children.", "parent");
  // Read before relinking, since both values depend on the old parent.
  const Vector3 position = Position();
  const Quaternion rotation = Rotation();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    // Only position and rotation are restored; the local scale stays, so the world size may change
    // with the new parent.
    SetPosition(position);
    SetRotation(rotation);
  }
}

}  // namespace Engine
