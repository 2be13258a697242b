/*
 * Keeps one exponent and applies it to the input's colour in a single shader pass. The exponent is
 * a plain float with no range, so the setter, VisitStored and Execute pass it along unclamped.
 */
#pragma once

#include <memory>
#include <string_view>

#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Raises the colour of every pixel to a power.
class KPowNode : public KShaderNode {
  // A mid-tone of 0.5 becomes 0.25 with Power 2 and about 0.71 with Power 0.5, while 0 and 1 stay
  // put for any positive power.
  KILN_NODE_KIND(KPowNode, .title = "Pow", .creationMenu = "Filter/Pow", .icon = "Kiln/NodeIcons/Pow",
                 .documentation = "docs/nodes/Pow.md", .shader = "Hidden/Kiln/Pow",
                 .summary =
                     "Raises red, green and blue to the power Power (above 1 darkens the mid-tones, below 1 "
                     "lightens them); alpha is kept. Values below 0 count as 0.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int POWER = Engine::Shader::PropertyToID("_Power");
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  float Power() const { return power; }
  /// Any value, 0 and negative ones included, is kept as given.
  void SetPower(float value) { power = value; }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    // No range goes with this field, in keeping with the setter, which accepts any number.
    v("power", power);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  // An exponent of 1 leaves values from 0 upward unchanged.
  float power = 1.0f;
};

}  // namespace Quorvel::Kiln
