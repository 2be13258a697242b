/*
 * Draws the main texture with each lookup moved aside by the vector map: target first, then the
 * inputs and the gray flag on the material, then the quad.
 */
#include "nodes/effects/KWarpNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KWarpNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*mainTextureSlot, material, KConst::MAIN_TEX);
  material.SetFloat(KConst::RRR, run.IsGrayInput(*mainTextureSlot) ? 1.0f : 0.0f);
  run.BindInput(*vectorMapSlot, material, KConst::VECTOR_MAP);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
