#include "nodes/transform/KTransform2dNode.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

namespace {

Engine::Matrix4x4 TRS(Engine::Vector3 translation, const glm::quat& rotation, Engine::Vector3 scale) {
  const Engine::Matrix4x4 identity(1.0f);
  return glm::translate(identity, translation) * glm::mat4_cast(rotation) * glm::scale(identity, scale);
}

bool IsFinite(const Engine::Matrix4x4& m) {
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row)
      if (!std::isfinite(m[col][row])) return false;
  return true;
}

}  // namespace

Engine::Matrix4x4 KTransform2dNode::TransformMatrix() const {
  const float theta = rotation.value * 0.017453292f;
  const glm::quat turn = glm::angleAxis(theta, Engine::Vector3(0, 0, 1));
  const Engine::Matrix4x4 m =
      TRS(Engine::Vector3(offset.value / 100.0f, 0.0f), turn, Engine::Vector3(scale.value / 100.0f, 1.0f));
  const Engine::Matrix4x4 n = TRS(Engine::Vector3(0.5f), glm::quat(1, 0, 0, 0), Engine::Vector3(0.5f));
  // A singular matrix inverts to infinities and NaNs, which no GPU is bound to carry faithfully.
  const Engine::Matrix4x4 result = n * glm::inverse(m);
  return IsFinite(result) ? result : Engine::Matrix4x4(0.0f);
}

void KTransform2dNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  const int mode = static_cast<int>(tilingMode.value);
  if (mode == 1 || mode == 3)
    material.EnableKeyword(KConst::TILE_X);
  else
    material.DisableKeyword(KConst::TILE_X);
  if (mode == 2 || mode == 3)
    material.EnableKeyword(KConst::TILE_Y);
  else
    material.DisableKeyword(KConst::TILE_Y);
  material.SetMatrix(KConst::TRANSFORM_MATRIX, TransformMatrix());
  material.SetColor(KConst::BACKGROUND_COLOR, backgroundColor.value);
  KDrawing::DrawQuad(target, KDrawing::fullRectUvPoints, KConst::UVS, material, KConst::PASS);
}

}  // namespace Quorvel::Kiln
