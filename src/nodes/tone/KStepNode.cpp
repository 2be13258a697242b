#include "nodes/tone/KStepNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KStepNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  // A stored count below 2 is bound as stored; the shader counts it as 2.
  material.SetFloat(KConst::STEP, static_cast<float>(step.value));
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
