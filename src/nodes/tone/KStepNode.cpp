/*
 * Binds the input texture and draws it through the quantising shader into the output slot's
 * target.
 */
#include "nodes/tone/KStepNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KStepNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  run.BindInput(*inputSlot, PrepareMaterial(), KConst::MAIN_TEX, KConst::RRR);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
