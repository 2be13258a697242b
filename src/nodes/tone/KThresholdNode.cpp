/*
 * Draws the threshold mask and supplies the two adjusters that stop the low and high bounds from
 * crossing.
 */
#include "nodes/tone/KThresholdNode.h"

#include <algorithm>

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

// With the high bound at 0.6, a low bound of 0.8 becomes 0.6. The cast is unchecked, so the node
// must be a KThresholdNode.
void KThresholdNode::KeepBelowHigh(const KAbstractTextureNode& node, KFloatParameter& value) {
  value.value = std::min(value.value, static_cast<const KThresholdNode&>(node).thresholdHigh.value);
}

void KThresholdNode::KeepAboveLow(const KAbstractTextureNode& node, KFloatParameter& value) {
  value.value = std::max(value.value, static_cast<const KThresholdNode&>(node).thresholdLow.value);
}

void KThresholdNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  run.BindInput(*inputSlot, PrepareMaterial(), KConst::MAIN_TEX);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
