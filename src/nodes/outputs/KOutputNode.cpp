#include "nodes/outputs/KOutputNode.h"

#include "engine/gpu/RenderTexture.h"
#include "graph/KGraphContext.h"
#include "nodes/KNodeMetadata.h"

namespace Quorvel::Kiln {

const KNodeMetadataAttribute& KOutputNode::Metadata() {
  static const KNodeMetadataAttribute metadata = MakeNodeMetadata("Output", "Output/Output");
  return metadata;
}

Engine::Vector2Int KOutputNode::GetOutputResolution(const KGraphContext& context) const {
  auto target = context.RequestTargetRT(KSlotReference::Create(guid, outputSlot->Id()),
                                        GetRenderTextureRequest(*outputSlot));
  return {target->Width(), target->Height()};
}

void KOutputNode::Execute(KGraphContext context) {
  context.GetInputTexture(KSlotReference::Create(guid, inputSlot->Id()));
  context.RequestTargetRT(KSlotReference::Create(guid, outputSlot->Id()),
                          GetRenderTextureRequest(*outputSlot));
}

}  // namespace Quorvel::Kiln
