/*
 * Draws a radial ramp in one pass from two points.
 */
#include "nodes/gradients/KGradientRadialNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KGradientRadialNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  // The points go to the shader as they are, padded with zeros to four components; no matrix is
  // built here.
  material.SetVector(KConst::CENTER, {centerPoint.value.x, centerPoint.value.y, 0, 0});
  material.SetVector(KConst::END_POINT, {endPoint.value.x, endPoint.value.y, 0, 0});
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
