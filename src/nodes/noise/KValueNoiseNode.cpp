/*
 * Draws noise into the output's target with a single fixed shader pass, reading no input slot.
 */
#include "nodes/noise/KValueNoiseNode.h"

#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KValueNoiseNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  PrepareMaterialOnce();
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
