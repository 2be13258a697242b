#pragma once

// The matrices the transformation kinds hand their shaders, built as the engine builds a
// translation-rotation-scale matrix: scale first, then rotation, then translation.

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Math.h"

namespace Quorvel::Kiln {

/// Degrees to radians in single precision, the factor every stored angle goes through.
inline constexpr float kDegreesToRadians = 0.017453292f;

/// T * R * S: scale by `scale`, turn by the quaternion of `radians` about Z (counter-clockwise),
/// then move by `translation`.
inline Engine::Matrix4x4 TranslationRotationScale(Engine::Vector3 translation, float radians,
                                                  Engine::Vector3 scale) {
  const Engine::Matrix4x4 identity(1.0f);
  return glm::translate(identity, translation) *
         glm::mat4_cast(glm::angleAxis(radians, Engine::Vector3(0, 0, 1))) * glm::scale(identity, scale);
}

/// Maps the centred range [-1, 1] onto [0, 1] on each axis.
inline Engine::Matrix4x4 CenteredToUv() {
  return TranslationRotationScale(Engine::Vector3(0.5f), 0.0f, Engine::Vector3(0.5f));
}

/// False when an element is infinite or NaN, as the inverse of a singular matrix is: such
/// numbers are not for the GPU, which need not carry them faithfully.
inline bool IsFinite(const Engine::Matrix4x4& m) {
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row)
      if (!std::isfinite(m[col][row])) return false;
  return true;
}

}  // namespace Quorvel::Kiln
