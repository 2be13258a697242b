/*
 * Keeps three whole-number shifts, for hue, saturation and lightness, and gives them to one shader
 * pass from the input slot to the output slot. Callers work in degrees and percent; Execute
 * divides by 180 and 100 when it binds the values, so the units here and the divisors there must
 * change together. The setters clamp to the ranges below, and VisitStored passes the same ranges
 * on with the fields.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Shifts the hue, saturation and lightness of its input.
class KHslNode : public KShaderNode {
  KILN_NODE_KIND(KHslNode, .title = "HSL", .creationMenu = "Filter/HSL", .icon = "Kiln/NodeIcons/HSL",
                 .documentation = "docs/nodes/HSL.md", .shader = "Hidden/Kiln/HSL",
                 .summary =
                     "Turns the hue round the colour wheel by Hue degrees (-180 to 180), scales the "
                     "saturation by 1 + Saturation / 100 and moves the lightness toward black (negative "
                     "Lightness) or white (positive), in the hexcone HSL model. Values are read within "
                     "[0, 1]; alpha is kept.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int HUE = Engine::Shader::PropertyToID("_Hue");
    static inline const int SATURATION = Engine::Shader::PropertyToID("_Saturation");
    static inline const int LIGHTNESS = Engine::Shader::PropertyToID("_Lightness");
  };
  // The setter clamps and does not wrap: 200 is stored as 180, not as -160. Both ends are the same
  // half turn of the wheel.
  static constexpr KRange<int> kHueRange{-180, 180};
  // At -100 the saturation factor 1 + Saturation / 100 is 0, which leaves gray; at 100 it is 2.
  static constexpr KRange<int> kPercentRange{-100, 100};

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  /// Degrees.
  const KIntParameter& Hue() const { return hue; }
  /// Copies the value, clamped to [-180, 180].
  void SetHue(const KIntParameter& value) { hue.value = kHueRange.Clamp(value.value); }
  /// Percent.
  const KIntParameter& Saturation() const { return saturation; }
  /// Copies the value, clamped to [-100, 100].
  void SetSaturation(const KIntParameter& value) { saturation.value = kPercentRange.Clamp(value.value); }
  /// Percent.
  const KIntParameter& Lightness() const { return lightness; }
  /// Copies the value, clamped to [-100, 100].
  void SetLightness(const KIntParameter& value) { lightness.value = kPercentRange.Clamp(value.value); }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    // The ranges are handed to the visitor beside the fields, so they should stay the ones the
    // setters use.
    v("hue", hue, kHueRange);
    v("saturation", saturation, kPercentRange);
    v("lightness", lightness, kPercentRange);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  // With all three at 0 the hue is not turned, the saturation is multiplied by 1 and the lightness
  // does not move.
  KIntParameter hue{0};
  KIntParameter saturation{0};
  KIntParameter lightness{0};
};

}  // namespace Quorvel::Kiln
