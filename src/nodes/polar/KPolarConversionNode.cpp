/*
 * Binds the input to the material and then draws one full pass, so a derived kind differs by its
 * shader alone.
 */
#include "nodes/polar/KPolarConversionNode.h"

#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KPolarConversionNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  run.BindInput(*inputSlot, PrepareMaterial(), KMainInputConst::MAIN_TEX, KMainInputConst::RRR);
  DrawFullQuad(target, KMainInputConst::PASS);
}

}  // namespace Quorvel::Kiln
