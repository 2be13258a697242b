#pragma once

#include <algorithm>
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
  enum class KCompareMode : int { Exclusive = 0, Inclusive = 1 };
  friend constexpr auto EnumMembers(KCompareMode) {
    return std::to_array<Engine::EnumMember<KCompareMode>>(
        {{KCompareMode::Exclusive, "Exclusive"}, {KCompareMode::Inclusive, "Inclusive"}});
  }
  /// Holds a `KCompareMode`.
  class KCompareModeParameter final : public KGenericParameter<KCompareMode> {
   public:
    using KGenericParameter::KGenericParameter;
  };

  /// The input is declared Gray and always read as such, so there is no "RRR" keyword.
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static inline const int THRESHOLD_LOW = Engine::Shader::PropertyToID("_ThresholdLow");
    static inline const int THRESHOLD_HIGH = Engine::Shader::PropertyToID("_ThresholdHigh");
    static inline const int MODE = Engine::Shader::PropertyToID("_Mode");
    static constexpr int PASS = 0;
  };
  static constexpr KRange<float> kBoundRange{0.0f, 1.0f};

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::Gray, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 1);

  const KFloatParameter& ThresholdLow() const { return thresholdLow; }
  /// Copies the value, no higher than the current high bound, then clamped to [0, 1].
  void SetThresholdLow(const KFloatParameter& value) {
    thresholdLow.value = kBoundRange.Clamp(std::min(value.value, thresholdHigh.value));
  }
  const KFloatParameter& ThresholdHigh() const { return thresholdHigh; }
  /// Copies the value, no lower than the current low bound, then clamped to [0, 1].
  void SetThresholdHigh(const KFloatParameter& value) {
    thresholdHigh.value = kBoundRange.Clamp(std::max(value.value, thresholdLow.value));
  }
  const KCompareModeParameter& Mode() const { return mode; }
  /// Replaces the parameter.
  void SetMode(const KCompareModeParameter& value) { mode = value; }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    v("thresholdLow", thresholdLow, kBoundRange, &KThresholdNode::SetThresholdLow);
    v("thresholdHigh", thresholdHigh, kBoundRange, &KThresholdNode::SetThresholdHigh);
    v("mode", mode);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KFloatParameter thresholdLow{0.0f};
  KFloatParameter thresholdHigh{1.0f};
  KCompareModeParameter mode{KCompareMode::Exclusive};
};

}  // namespace Quorvel::Kiln
