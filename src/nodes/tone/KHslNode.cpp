#include "nodes/tone/KHslNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KHslNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  // Fractions in [-1, 1] for values within the setters' ranges; the shader wraps the hue and
  // clamps the other two, so stored values beyond those ranges are safe.
  material.SetFloat(KConst::HUE, static_cast<float>(hue.value) / 180.0f);
  material.SetFloat(KConst::SATURATION, static_cast<float>(saturation.value) / 100.0f);
  material.SetFloat(KConst::LIGHTNESS, static_cast<float>(lightness.value) / 100.0f);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
