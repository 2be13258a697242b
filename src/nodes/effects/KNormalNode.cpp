/*
 * Draws the normal map in one pass from the bound height map.
 */
#include "nodes/effects/KNormalNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KNormalNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  // Strength is not set here; its parameter row names the uniform `_Strength`.
  run.BindInput(*inputSlot, material, KConst::HEIGHT_MAP);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
