#pragma once

#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/Math.h"

namespace Engine {

class GameObject;

using Quaternion = glm::quat;

/// Shortest-arc rotation that turns direction `from` into direction `to` (neither needs to be
/// unit length). Identity when either is zero.
Quaternion FromToRotation(Vector3 from, Vector3 to);

/// Rotation whose forward axis (+z) points along `forward` and whose up axis (+y) lies as close to
/// `up` as possible. Identity when `forward` is zero.
Quaternion LookRotation(Vector3 forward, Vector3 up = {0, 1, 0});

/// Rotation from Euler angles in degrees, applied about z, then x, then y.
Quaternion EulerRotation(Vector3 degrees);

/// Position, rotation and scale of a game object relative to its parent, or to the world when it
/// has none. World-space accessors compose the parents' transforms.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  ~Transform();
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& GetGameObject() const { return owner_; }

  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 value) { localPosition_ = value; }
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion value) { localRotation_ = glm::normalize(value); }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 value) { localScale_ = value; }

  /// World-space position.
  Vector3 Position() const;
  void SetPosition(Vector3 value);
  /// World-space rotation.
  Quaternion Rotation() const;
  void SetRotation(Quaternion value);

  /// World-space up axis. Setting it replaces the rotation by the shortest-arc rotation from the
  /// world up axis to `value`; a zero or non-finite value leaves the rotation as it is.
  Vector3 Up() const;
  void SetUp(Vector3 value);
  Vector3 Forward() const;
  Vector3 Right() const;

  /// Turns the forward axis toward `worldPoint`, keeping the up axis as close to `worldUp` as
  /// possible. Does nothing when the point is the transform's own position.
  void LookAt(Vector3 worldPoint, Vector3 worldUp = {0, 1, 0});
  void LookAt(const Transform& target, Vector3 worldUp = {0, 1, 0}) { LookAt(target.Position(), worldUp); }

  Vector3 TransformPoint(Vector3 localPoint) const;
  Vector3 InverseTransformPoint(Vector3 worldPoint) const;
  Vector3 TransformDirection(Vector3 localDirection) const { return Rotation() * localDirection; }
  Matrix4x4 LocalToWorldMatrix() const;
  Matrix4x4 WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

  Transform* Parent() const { return parent_; }
  /// Re-parents; with `worldPositionStays` the world position and rotation are kept. A parent that
  /// would make a cycle is refused with `ArgumentException`.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& Children() const { return children_; }

 private:
  GameObject& owner_;
  Vector3 localPosition_{0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace Engine
