/*
 * Draws an angular ramp in one pass, placed entirely by a matrix built from the two points.
 */
#include "nodes/gradients/KGradientAngularNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/gradients/KGradientFrame.h"

namespace Quorvel::Kiln {

Engine::Matrix4x4 KGradientAngularNode::TransformMatrix() const {
  // False keeps lengths unscaled, since an angle around the centre does not depend on distance.
  return KLineFrameMatrix(centerPoint.value, endPoint.value, false);
}

void KGradientAngularNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  PrepareMaterial().SetMatrix(KConst::TRANSFORM_MATRIX, TransformMatrix());
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
