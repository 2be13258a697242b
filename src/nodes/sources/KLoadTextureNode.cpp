#include "nodes/sources/KLoadTextureNode.h"

#include "graph/KGraphContext.h"
#include "nodes/KNodeMetadata.h"

namespace Quorvel::Kiln {

const KNodeMetadataAttribute& KLoadTextureNode::Metadata() {
  static const KNodeMetadataAttribute metadata = MakeNodeMetadata("Load Texture", "Basic/Load Texture");
  return metadata;
}

void KLoadTextureNode::SetPath(std::string_view path) { filePath.value = KResourcePath::FromUserPath(path); }

void KLoadTextureNode::Execute(KGraphContext context) {
  context.RequestTargetRT(KSlotReference::Create(guid, outputSlot->Id()),
                          GetRenderTextureRequest(*outputSlot));
}

}  // namespace Quorvel::Kiln
