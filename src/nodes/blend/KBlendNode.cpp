/*
 * Draws the blend in a single pass: the colour mode picks the pass, while the three inputs, the
 * opacity and the alpha rule reach the shader as material properties.
 */
#include "nodes/blend/KBlendNode.h"

#include <cmath>

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/KStoredEnum.h"

namespace Quorvel::Kiln {

void KBlendNode::Execute(KGraphContext context) {
  // Both modes are checked before the target is requested, so a bad stored value throws with
  // nothing drawn. Overlay yields pass 6.
  const int pass =
      static_cast<int>(RequireEnumMember(kDescriptor.title, "colorBlendMode", colorBlendMode.value));
  const auto alphaMode = RequireEnumMember(kDescriptor.title, "alphaBlendMode", alphaBlendMode.value);
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*backgroundSlot, material, KConst::BACKGROUND, KConst::BG_RRR);
  run.BindInput(*foregroundSlot, material, KConst::FOREGROUND, KConst::FG_RRR);
  run.BindInput(*maskSlot, material, KConst::MASK);
  // A stored opacity is used as stored, but outside [0, 1] it would extrapolate past either input.
  material.SetFloat(KConst::OPACITY, std::isnan(opacity.value) ? 0.0f : kOpacityRange.Clamp(opacity.value));
  // FromForeground arrives as 2.0.
  material.SetFloat(KConst::ALPHA_MODE, static_cast<float>(alphaMode));
  DrawFullQuad(target, pass);
}

}  // namespace Quorvel::Kiln
