/*
 * Draws the input moved, turned and scaled over the full target. Execute sets the tiling keywords
 * and the matrix from TransformMatrix, then draws a quad whose texture coordinates are centred
 * positions.
 */
#include "nodes/transform/KTransform2dNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/transform/KTransformMatrices.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

Engine::Matrix4x4 KTransform2dNode::TransformMatrix() const {
  // With offset (100, 0), scale (50, 50) and no rotation, the target position (1, 0) goes back to
  // (0, 0) and so reads the input at its centre, (0.5, 0.5).
  const Engine::Matrix4x4 m = TranslationRotationScale(Engine::Vector3(offset.value / 100.0f, 0.0f),
                                                       rotation.value * kDegreesToRadians,
                                                       Engine::Vector3(scale.value / 100.0f, 1.0f));
  // A singular matrix inverts to infinities and NaNs, which no GPU is bound to carry faithfully.
  const Engine::Matrix4x4 result = CenteredToUv() * glm::inverse(m);
  return IsFinite(result) ? result : Engine::Matrix4x4(0.0f);
}

void KTransform2dNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  // Mode 1 tiles along x, 2 along y and 3 along both; any other number tiles neither. Each keyword
  // is switched on or off on every run, so the draw does not depend on the state the material
  // arrives in.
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
  KDrawing::DrawQuad(target, KDrawing::fullRectUvPoints, KConst::UVS, material, KConst::PASS);
}

}  // namespace Quorvel::Kiln
