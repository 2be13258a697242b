#include "nodes/tone/KContrastBrightnessNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KContrastBrightnessNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  // Stored values outside [-1, 1] are bound as stored; the shader clamps them.
  material.SetFloat(KConst::CONTRAST, contrast.value);
  material.SetFloat(KConst::BRIGHTNESS, brightness.value);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
