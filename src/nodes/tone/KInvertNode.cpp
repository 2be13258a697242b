#include "nodes/tone/KInvertNode.h"

#include "graph/KGraphContext.h"
#include "nodes/KNodeMetadata.h"

namespace Quorvel::Kiln {

const KNodeMetadataAttribute& KInvertNode::Metadata() {
  static const KNodeMetadataAttribute metadata = MakeNodeMetadata("Invert", "Filter/Invert");
  return metadata;
}

void KInvertNode::Execute(KGraphContext context) {
  context.GetInputTexture(KSlotReference::Create(guid, inputSlot->Id()));
  context.RequestTargetRT(KSlotReference::Create(guid, outputSlot->Id()),
                          GetRenderTextureRequest(*outputSlot));
}

}  // namespace Quorvel::Kiln
