/*
 * Describes a filter node with one input, one output and a Min to Max range that a shader applies.
 * The parameter rows tie both limits and the alpha switch to uniforms, so Execute does not read
 * them. Min and Max also name an adjust function each, which compares the value it is given with
 * the other limit stored on the node.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Limits the values of its input to a range.
class KClampNode : public KShaderNode {
  KILN_NODE_KIND(KClampNode, .title = "Clamp", .creationMenu = "Filter/Clamp", .icon = "Kiln/NodeIcons/Clamp",
                 .documentation = "docs/nodes/Clamp.md", .shader = "Hidden/Kiln/Clamp",
                 .summary =
                     "Limits red, green and blue to the range from Min to Max, and alpha too when Apply To "
                     "Alpha is on.")

 public:
  // MAIN_TEX, RRR and PASS, which Execute uses, are inherited from the base.
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  /// Keep Min no higher than Max and Max no lower than Min.
  static void KeepBelowMax(const KAbstractTextureNode& node, KFloatParameter& value);
  // Each function changes only the value passed in and leaves the other limit alone, so equal
  // limits are allowed: with Min at 0.3, a Max of 0.1 becomes 0.3.
  static void KeepAboveMin(const KAbstractTextureNode& node, KFloatParameter& value);

#define KILN_CLAMP_PARAMETERS(ROW)                                                                          \
  ROW(KFloatParameter, min, Min, 0.0f, .text = "Lowest value a channel keeps; darker values rise to it",    \
      .range = {0.0f, 1.0f}, .uniform = "_Min", .adjust = &KClampNode::KeepBelowMax, .example = 0.3f)       \
  ROW(KFloatParameter, max, Max, 1.0f, .text = "Highest value a channel keeps; brighter values fall to it", \
      .range = {0.0f, 1.0f}, .uniform = "_Max", .adjust = &KClampNode::KeepAboveMin, .example = 0.7f)       \
  ROW(KBoolParameter, applyToAlpha, ApplyToAlpha, false,                                                    \
      .text = "Limits alpha to the same range too; off keeps alpha as it is", .uniform = "_ApplyToAlpha")
  KILN_PARAMETERS(KShaderNode, KILN_CLAMP_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
