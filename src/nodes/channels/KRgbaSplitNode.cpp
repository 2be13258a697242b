/*
 * Draws the same input four times, each pass writing one channel to its own gray target.
 */
#include "nodes/channels/KRgbaSplitNode.h"

#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KRgbaSplitNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto red = run.Target(*redSlot);
  auto green = run.Target(*greenSlot);
  auto blue = run.Target(*blueSlot);
  auto alpha = run.Target(*alphaSlot);
  run.BindInput(*rgbaSlot, PrepareMaterial(), KConst::MAIN_TEX, KConst::RRR);
  // Target and pass must stay paired: PASS_R drawn into green would put red there.
  DrawFullQuad(red, KConst::PASS_R);
  DrawFullQuad(green, KConst::PASS_G);
  DrawFullQuad(blue, KConst::PASS_B);
  DrawFullQuad(alpha, KConst::PASS_A);
}

}  // namespace Quorvel::Kiln
