#include "nodes/tone/KThresholdNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KThresholdNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX);
  material.SetFloat(KConst::THRESHOLD_LOW, thresholdLow.value);
  material.SetFloat(KConst::THRESHOLD_HIGH, thresholdHigh.value);
  // A stored number outside the enumeration is bound as it is; the shader reads any nonzero mode
  // as Inclusive.
  material.SetFloat(KConst::MODE, static_cast<float>(mode.value));
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
