/*
 * Draws the stored colour over the whole output in one shader pass, once target and material are
 * ready.
 */
#include "nodes/sources/KSolidColorNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KSolidColorNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  PrepareMaterialOnce();
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
