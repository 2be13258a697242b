/*
 * Draws one full quad that colours the main texture through the gradient input, with the axis
 * choosing the shader pass.
 */
#include "nodes/maps/KGradientMapDynamicNode.h"

#include <algorithm>

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

int KGradientMapDynamicNode::Pass() const {
  // Clamping keeps the number a valid pass: a stored 7 gives 1, a stored -3 gives 0.
  return std::clamp(static_cast<int>(axis.value), static_cast<int>(KAxis::Horizontal),
                    static_cast<int>(KAxis::Vertical));
}

void KGradientMapDynamicNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*mainTextureSlot, material, KConst::MAIN_TEX);
  run.BindInput(*gradientSlot, material, KConst::GRADIENT_TEX, KConst::RRR);
  DrawFullQuad(target, Pass());
}

}  // namespace Quorvel::Kiln
