#include "nodes/outputs/KOutputToRTNode.h"

#include "graph/KGraphContext.h"
#include "nodes/KNodeMetadata.h"

namespace Quorvel::Kiln {

const KNodeMetadataAttribute& KOutputToRTNode::Metadata() {
  static const KNodeMetadataAttribute metadata = MakeNodeMetadata("Output To RT", "Output/Output To RT");
  return metadata;
}

void KOutputToRTNode::SetPath(std::string_view path) { filePath.value = KResourcePath::FromUserPath(path); }

void KOutputToRTNode::Execute(KGraphContext context) {
  context.RequestTargetRT(KSlotReference::Create(guid, outputSlot->Id()),
                          GetRenderTextureRequest(*outputSlot));
}

}  // namespace Quorvel::Kiln
