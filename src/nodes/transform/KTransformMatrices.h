#pragma once

// The matrices the transformation kinds hand their shaders, built as the engine builds a
// translation-rotation-scale matrix: scale first, then rotation, then translation.

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Math.h"

namespace Quorvel::Kiln {

/// Degrees to radians in single precision, the factor every stored angle goes through.
inline constexpr float kDegreesToRadians = 0.017453292f;

/// T * R * S: scale by `scale`, turn by `radians` counter-clockwise about Z, then move by
/// `translation`.
inline Engine::Matrix4x4 TranslationRotationScale(Engine::Vector3 translation, float radians,
                                                  Engine::Vector3 scale) {
  const Engine::Matrix4x4 identity(1.0f);
  return glm::translate(identity, translation) * glm::rotate(identity, radians, Engine::Vector3(0, 0, 1)) *
         glm::scale(identity, scale);
}

/// Maps the centred range [-1, 1] onto [0, 1] on each axis.
inline Engine::Matrix4x4 CenteredToUv() {
  return TranslationRotationScale(Engine::Vector3(0.5f), 0.0f, Engine::Vector3(0.5f));
}

}  // namespace Quorvel::Kiln
