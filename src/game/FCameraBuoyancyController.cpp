/*
 * Floats an object on the water by sampling the surface at its position and one unit to each side,
 * then setting position, up axis and view direction in that order.
 */
#include "game/FCameraBuoyancyController.h"

#include <algorithm>

#include "engine/scene/GameObject.h"

namespace Quorvel::Fenmark {

using Engine::Vector3;

Vector3 FCameraBuoyancyController::GetPosition(Vector3 worldPoint) const {
  const Engine::Transform& waterTransform = water->GetTransform();
  Vector3 local = waterTransform.InverseTransformPoint(worldPoint);
  // The height is dropped, so the sample depends only on where the point lies across the surface.
  local.y = 0;
  return waterTransform.TransformPoint(water->GetDisplacedLocalPosition(local, true));
}

void FCameraBuoyancyController::Update() {
  if (!water) return;
  Engine::Transform& t = GetTransform();

  const Vector3 p = t.Position();
  const Vector3 s0 = GetPosition(p);
  const Vector3 sL = GetPosition(p + Vector3(-1, 0, 0));
  const Vector3 sF = GetPosition(p + Vector3(0, 0, 1));
  const Vector3 sR = GetPosition(p + Vector3(1, 0, 0));
  const Vector3 sB = GetPosition(p + Vector3(0, 0, -1));
  t.SetPosition((s0 + sL + sF + sR + sB) / 5.0f);

  const Vector3 dL = sL - s0, dF = sF - s0, dR = sR - s0, dB = sB - s0;
  // The operand order makes the normal point up: on flat water each product is (0, 1, 0), and so
  // is their average.
  const Vector3 n =
      (glm::cross(dB, dL) + (glm::cross(dL, dF) + glm::cross(dF, dR)) + glm::cross(dR, dB)) * 0.25f;

  const Vector3 u = t.Up();
  const float ease = std::clamp(speed * 0.01667f, 0.0f, 1.0f);
  t.SetUp(u + (n - u) * ease);

  if (lookAt) t.LookAt(lookAt->Position(), t.Up());
}

}  // namespace Quorvel::Fenmark
