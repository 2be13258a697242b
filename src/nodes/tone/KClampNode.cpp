/*
 * Binds the input and passes both bounds and the alpha switch to the material, then draws one full
 * quad.
 */
#include "nodes/tone/KClampNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KClampNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  material.SetFloat(KConst::MIN, min.value);
  material.SetFloat(KConst::MAX, max.value);
  // The switch reaches the shader as a number, 1 for on.
  material.SetFloat(KConst::APPLY_ALPHA, applyToAlpha.value ? 1.0f : 0.0f);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
