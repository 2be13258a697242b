/*
 * Draws the emboss in a single pass, after binding both textures and turning the light angle into
 * a direction vector.
 */
#include "nodes/effects/KEmbossNode.h"

#include <cmath>

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

Engine::Vector4 KEmbossNode::LightDirection() const {
  // The factor is pi / 180, as the cosine and sine take radians: 90 becomes about 1.5708.
  const float a = lightAngle.value * 0.017453292f;
  return {std::cos(a), std::sin(a), 0.0f, 0.0f};
}

void KEmbossNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*mainTextureSlot, material, KConst::MAIN_TEX, KConst::RRR);
  // No gray keyword is passed here, unlike for the main texture; this slot is declared `Gray`.
  run.BindInput(*heightMapSlot, material, KConst::HEIGHT_MAP);
  material.SetVector(KConst::LIGHT_DIRECTION, LightDirection());
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
