#include "nodes/graphs/KGraphInputNode.h"

#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KGraphContext.h"
#include "nodes/KNodeExecution.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

namespace {

KSlotDataType SlotTypeOf(KGraphInputNode::KDataType type) {
  return type == KGraphInputNode::KDataType::Gray ? KSlotDataType::Gray : KSlotDataType::RGBA;
}

}  // namespace

// The output slot follows the stored data type: downstream nodes read it to treat a Gray input.
void KGraphInputNode::SyncSlot(const KAbstractTextureNode& node, KDataTypeParameter& value) {
  static_cast<const KGraphInputNode&>(node).outputSlot->SetDataType(SlotTypeOf(value.value));
}

void KGraphInputNode::OnAfterDeserialize() {
  KShaderNode::OnAfterDeserialize();
  Validate();
}

void KGraphInputNode::Validate() { outputSlot->SetDataType(SlotTypeOf(DataType().value)); }

void KGraphInputNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  // A texture of the graph's own size and format (an instancing graph's) is handed on as it is.
  if (auto texture = std::dynamic_pointer_cast<Engine::RenderTexture>(feed);
      Engine::Object::IsAlive(texture)) {
    const KTargetSettings targets = context.Targets();
    if (texture->Width() == targets.resolution.x && texture->Height() == targets.resolution.y &&
        texture->Format() == KTargetFormat(outputSlot->DataType(), targets.highPrecision)) {
      context.HandOnRT(run.Reference(*outputSlot), texture);
      return;
    }
  }
  auto target = run.Target(*outputSlot);
  if (Engine::Object::IsAlive(feed)) {
    if (auto picture = std::dynamic_pointer_cast<Engine::Texture2D>(feed);
        picture && picture->WritePixelsInto(*target))
      return;
    KDrawing::CopyToRT(feed, target);
    return;
  }
  PrepareMaterialOnce();
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
