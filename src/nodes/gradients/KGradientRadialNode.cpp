/*
 * Draws the radial ramp by preparing the node's material and covering its output with one quad.
 */
#include "nodes/gradients/KGradientRadialNode.h"

#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KGradientRadialNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  PrepareMaterial();
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
