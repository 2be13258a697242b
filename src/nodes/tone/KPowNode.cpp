/*
 * Draws the input through the power shader into the output slot's target, in one full-quad pass.
 */
#include "nodes/tone/KPowNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KPowNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  run.BindInput(*inputSlot, PrepareMaterial(), KConst::MAIN_TEX, KConst::RRR);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
