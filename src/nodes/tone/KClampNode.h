/*
 * Declares a node that limits colour values to a stored range. Each bound's setter checks against
 * the other bound's current value, so min never passes max through them, but the order of calls
 * matters. To move the range 0 to 0.3 up to 0.5 to 0.8, set max first; setting min first would
 * stop it at 0.3.
 */
#pragma once

#include <algorithm>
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
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int MIN = Engine::Shader::PropertyToID("_Min");
    static inline const int MAX = Engine::Shader::PropertyToID("_Max");
    static inline const int APPLY_ALPHA = Engine::Shader::PropertyToID("_ApplyToAlpha");
  };
  static constexpr KRange<float> kBoundRange{0.0f, 1.0f};

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  const KFloatParameter& Min() const { return min; }
  /// Copies the value, no higher than the current max, then clamped to [0, 1].
  void SetMin(const KFloatParameter& value) {
    // With max at 0.6, a request for 0.9 stores 0.6; max itself is not moved.
    min.value = kBoundRange.Clamp(std::min(value.value, max.value));
  }
  const KFloatParameter& Max() const { return max; }
  /// Copies the value, no lower than the current min, then clamped to [0, 1].
  void SetMax(const KFloatParameter& value) {
    // With min at 0.2, a request for 0.1 stores 0.2.
    max.value = kBoundRange.Clamp(std::max(value.value, min.value));
  }
  const KBoolParameter& ApplyToAlpha() const { return applyToAlpha; }
  /// Replaces the parameter.
  void SetApplyToAlpha(const KBoolParameter& value) { applyToAlpha = value; }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    // The setters are passed along with the fields so that a visitor can store a bound through the
    // min and max rule.
    v("min", min, kBoundRange, &KClampNode::SetMin);
    v("max", max, kBoundRange, &KClampNode::SetMax);
    v("applyToAlpha", applyToAlpha);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  // The defaults already satisfy min <= max, which both setters build on.
  KFloatParameter min{0.0f};
  KFloatParameter max{1.0f};
  KBoolParameter applyToAlpha{false};
};

}  // namespace Quorvel::Kiln
