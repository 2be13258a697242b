/*
 * Renders the noise in one full-quad draw: Scale and Seed go to the material as floats first,
 * because the draw uses whatever the material holds at that moment.
 */
#include "nodes/noise/KValueNoiseNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KValueNoiseNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterialOnce();
  material.SetFloat(KConst::SCALE, static_cast<float>(scale.value));
  material.SetFloat(KConst::SEED, static_cast<float>(seed.value));
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
