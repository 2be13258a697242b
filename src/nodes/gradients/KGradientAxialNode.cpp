/*
 * Draws a ramp between two points by handing the shader one matrix, set on the material before the
 * quad is drawn.
 */
#include "nodes/gradients/KGradientAxialNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/gradients/KGradientFrame.h"

namespace Quorvel::Kiln {

Engine::Matrix4x4 KGradientAxialNode::UvToLineMatrix() const {
  // Passing true divides by the distance, putting the end point at x = 1.
  return KLineFrameMatrix(startPoint.value, endPoint.value, true);
}

void KGradientAxialNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  PrepareMaterial().SetMatrix(KConst::UV_TO_LINE_MATRIX, UvToLineMatrix());
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
