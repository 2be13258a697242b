/*
 * Draws the input through the mirror shader in one full-quad pass; Execute binds the input and
 * sets none of the mirror settings itself.
 */
#include "nodes/transform/KMirrorNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KMirrorNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
