#include "nodes/blur/KRadiusBlurNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KRadiusBlurNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterialOnce();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX);
  material.SetFloat(KConst::RRR, run.IsGrayInput(*inputSlot) ? 1.0f : 0.0f);
  // A stored radius outside 0..100 names no pass; it is taken into that range.
  stages.Draw(context, target, material, radius.value);
}

}  // namespace Quorvel::Kiln
