#include "nodes/sources/KSolidColorNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/KNodeMetadata.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

const KNodeMetadataAttribute& KSolidColorNode::Metadata() {
  static const KNodeMetadataAttribute metadata = MakeNodeMetadata("Solid Color", "Basic/Solid Color");
  return metadata;
}

void KSolidColorNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  KNodeExecution::PrepareShaderAndMaterialOnce(KConst::SHADER_NAME, shader, material);
  material->SetColor(KConst::COLOR, color.value);
  KDrawing::DrawQuad(target, KDrawing::fullRectUvPoints, *material, KConst::PASS);
}

}  // namespace Quorvel::Kiln
