/*
 * Splits one input into two targets by drawing twice with the same bound material.
 */
#include "nodes/channels/KAlphaSplitNode.h"

#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KAlphaSplitNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto rgbTarget = run.Target(*rgbSlot);
  auto alphaTarget = run.Target(*alphaSlot);
  // One binding serves both draws, so it must come before the first.
  run.BindInput(*rgbaSlot, PrepareMaterial(), KConst::MAIN_TEX, KConst::RRR);
  DrawFullQuad(rgbTarget, KConst::PASS_RGB);
  DrawFullQuad(alphaTarget, KConst::PASS_A);
}

}  // namespace Quorvel::Kiln
