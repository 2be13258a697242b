#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "engine/EnumMembers.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Marks the pixels of a gray input whose value lies within a range.
class KThresholdNode : public KShaderNode {
  KILN_NODE_KIND(KThresholdNode, .title = "Threshold", .creationMenu = "Filter/Threshold",
                 .icon = "Kiln/NodeIcons/Threshold", .documentation = "docs/nodes/Threshold.md",
                 .shader = "Hidden/Kiln/Threshold",
                 .summary =
                     "White (1) where the gray input lies between Threshold Low and Threshold High, black "
                     "(0) elsewhere; the bounds themselves count as inside in Inclusive mode and as "
                     "outside in Exclusive mode.")

 public:
  /// Whether the bounds of the range count as inside it.
#define KILN_COMPARE_MODE_MEMBERS(M) M(Exclusive), M(Inclusive)
  KILN_NESTED_ENUM(KCompareMode, KILN_COMPARE_MODE_MEMBERS)
  using KCompareModeParameter = KGenericParameter<KCompareMode>;

  /// The input is declared Gray and always read as such, so there is no "RRR" keyword.
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::Gray, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 1);

  /// Keep the low bound no higher than the high one and the high bound no lower than the low one.
  static void KeepBelowHigh(const KAbstractTextureNode& node, KFloatParameter& value);
  static void KeepAboveLow(const KAbstractTextureNode& node, KFloatParameter& value);

  // A stored mode outside the enumeration is bound as it is; the shader reads any nonzero mode as
  // Inclusive.
#define KILN_THRESHOLD_PARAMETERS(ROW)                                                                      \
  ROW(KFloatParameter, thresholdLow, ThresholdLow, 0.0f,                                                    \
      .text = "Lower end of the range that turns white; darker values turn black", .range = {0.0f, 1.0f},   \
      .uniform = "_ThresholdLow", .adjust = &KThresholdNode::KeepBelowHigh, .example = 0.5f)                \
  ROW(KFloatParameter, thresholdHigh, ThresholdHigh, 1.0f,                                                  \
      .text = "Upper end of the range that turns white; brighter values turn black", .range = {0.0f, 1.0f}, \
      .uniform = "_ThresholdHigh", .adjust = &KThresholdNode::KeepAboveLow)                                 \
  ROW(KCompareModeParameter, mode, Mode, KCompareMode::Exclusive,                                           \
      .text = "Whether a value equal to either end counts as inside (Inclusive) or outside (Exclusive)",    \
      .uniform = "_Mode")
  KILN_PARAMETERS(KShaderNode, KILN_THRESHOLD_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
