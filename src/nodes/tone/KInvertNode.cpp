/*
 * Draws the inverted input in one pass, working directly on the shader and material members that
 * the node inherits.
 */
#include "nodes/tone/KInvertNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/KNodeMetadata.h"
#include "rendering/KDrawing.h"
#include "rendering/KGraphUtilities.h"

namespace Quorvel::Kiln {

const KNodeMetadataAttribute& KInvertNode::Metadata() {
  static const KNodeMetadataAttribute metadata = MakeNodeMetadata("Invert", "Filter/Invert");
  return metadata;
}

void KInvertNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  // Has to come before the next two statements, which dereference the material member passed in
  // here.
  KGraphUtilities::PrepareShaderAndMaterial(KConst::SHADER, shader, material);
  run.BindInput(*inputSlot, *material, KConst::MAIN_TEX, KConst::RRR);
  KDrawing::DrawFullQuad(target, *material, KConst::PASS);
}

}  // namespace Quorvel::Kiln
