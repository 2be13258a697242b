/*
 * Draws the checkerboard from one scale and two colours; the squares themselves are worked out in
 * the shader.
 */
#include "nodes/patterns/KCheckerboardNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

void KCheckerboardNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  material.SetFloat(KConst::SCALE, static_cast<float>(scale.value));
  material.SetColor(KConst::COLOR_0, color0.value);
  material.SetColor(KConst::COLOR_1, color1.value);
  // Comes last because the quad is drawn with the scale and colours set on the material just
  // above.
  KDrawing::DrawQuad(target, KDrawing::fullRectUvPoints, material, KConst::PASS);
}

}  // namespace Quorvel::Kiln
