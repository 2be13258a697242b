/*
 * Derives the camera's view and projection matrices from its fields and its transform.
 */
#include "engine/scene/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/GameObject.h"

namespace Engine {

Matrix4x4 Camera::ProjectionMatrix(float aspect) const {
  return glm::perspective(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
  const Transform& t = GetTransform();
  // Only position and rotation enter, so the object's scale does not distort the view.
  const Matrix4x4 cameraToWorld = glm::translate(Matrix4x4(1), t.Position()) * glm::mat4_cast(t.Rotation());
  // The object looks along +z but OpenGL views along -z, so z is negated last: a point 5 units
  // ahead ends at z = -5.
  return glm::scale(Matrix4x4(1), Vector3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

}  // namespace Engine
