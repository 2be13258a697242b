/*
 * Merges colour and alpha in a single draw, once both inputs are bound to the same material.
 */
#include "nodes/channels/KAlphaMergeNode.h"

#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KAlphaMergeNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*rgbaSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*rgbSlot, material, KConst::RGB_TEX, KConst::RRR);
  // No keyword goes with this gray slot.
  run.BindInput(*alphaSlot, material, KConst::ALPHA_TEX);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
