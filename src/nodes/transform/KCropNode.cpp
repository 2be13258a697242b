/*
 * Turns the crop rectangle's settings into a matrix and draws the input through the crop shader
 * with it. Execute gets the matrix from UvToRectMatrix, which inverts the result of
 * GetRectToUvMatrix.
 */
#include "nodes/transform/KCropNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/transform/KTransformMatrices.h"

namespace Quorvel::Kiln {

// With centre (50, 50), size (60, 40) and no rotation, the rectangle's corner (0.5, 0.5) lands on
// (0.8, 0.7).
Engine::Matrix4x4 KCropNode::GetRectToUvMatrix() const {
  return TranslationRotationScale(Engine::Vector3(rectCenter.value / 100.0f, 0.0f),
                                  rectRotation.value * kDegreesToRadians,
                                  Engine::Vector3(rectSize.value / 100.0f, 1.0f));
}

Engine::Matrix4x4 KCropNode::UvToRectMatrix() const {
  const Engine::Matrix4x4 inverse = glm::inverse(GetRectToUvMatrix());
  if (IsFinite(inverse)) return inverse;
  // A rectangle of no size, or not-finite numbers stored, covers nothing: every point is sent to
  // (1, 1), outside the unit square.
  Engine::Matrix4x4 outside(0.0f);
  // Index 3 is the translation column; the other columns stay zero, so the input position drops
  // out.
  outside[3] = Engine::Vector4(1, 1, 0, 1);
  return outside;
}

void KCropNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  material.SetMatrix(KConst::UV_TO_RECT, UvToRectMatrix());
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
