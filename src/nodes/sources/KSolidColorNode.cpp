#include "nodes/sources/KSolidColorNode.h"

#include "graph/KGraphContext.h"
#include "nodes/KNodeMetadata.h"

namespace Quorvel::Kiln {

const KNodeMetadataAttribute& KSolidColorNode::Metadata() {
  static const KNodeMetadataAttribute metadata = MakeNodeMetadata("Solid Color", "Basic/Solid Color");
  return metadata;
}

void KSolidColorNode::Execute(KGraphContext context) {
  context.RequestTargetRT(KSlotReference::Create(guid, outputSlot->Id()),
                          GetRenderTextureRequest(*outputSlot));
}

}  // namespace Quorvel::Kiln
