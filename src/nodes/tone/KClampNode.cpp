/*
 * Binds the input and draws one full pass for the clamp, and holds the two functions that keep Min
 * and Max ordered.
 */
#include "nodes/tone/KClampNode.h"

#include <algorithm>

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

// The cast requires the node to be a KClampNode. With Max at 0.7, a Min of 0.9 becomes 0.7.
void KClampNode::KeepBelowMax(const KAbstractTextureNode& node, KFloatParameter& value) {
  value.value = std::min(value.value, static_cast<const KClampNode&>(node).max.value);
}

void KClampNode::KeepAboveMin(const KAbstractTextureNode& node, KFloatParameter& value) {
  value.value = std::max(value.value, static_cast<const KClampNode&>(node).min.value);
}

void KClampNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  run.BindInput(*inputSlot, PrepareMaterial(), KConst::MAIN_TEX, KConst::RRR);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
