/*
 * Blends foreground over background in one draw whose pass is the colour blend mode's number. Both
 * stored modes are checked before the execution starts, so a bad one throws with no target
 * requested.
 */
#include "nodes/blend/KBlendNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/KStoredEnum.h"

namespace Quorvel::Kiln {

void KBlendNode::Execute(KGraphContext context) {
  const int pass =
      static_cast<int>(RequireEnumMember(kDescriptor.title, "colorBlendMode", colorBlendMode.value));
  // The result is dropped because the alpha mode reaches the shader through its own _AlphaMode
  // uniform, not as a pass.
  RequireEnumMember(kDescriptor.title, "alphaBlendMode", alphaBlendMode.value);
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*backgroundSlot, material, KConst::BACKGROUND, KConst::BG_RRR);
  run.BindInput(*foregroundSlot, material, KConst::FOREGROUND, KConst::FG_RRR);
  run.BindInput(*maskSlot, material, KConst::MASK);
  DrawFullQuad(target, pass);
}

}  // namespace Quorvel::Kiln
