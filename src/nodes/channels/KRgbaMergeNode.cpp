/*
 * Joins four gray inputs into one RGBA target with one draw, after all four are bound to the same
 * material.
 */
#include "nodes/channels/KRgbaMergeNode.h"

#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KRgbaMergeNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*rgbaSlot);
  Engine::Material& material = PrepareMaterial();
  // The four slots are gray, and none passes a keyword.
  run.BindInput(*redSlot, material, KConst::RED_TEX);
  run.BindInput(*greenSlot, material, KConst::GREEN_TEX);
  run.BindInput(*blueSlot, material, KConst::BLUE_TEX);
  run.BindInput(*alphaSlot, material, KConst::ALPHA_TEX);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
