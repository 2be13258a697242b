/*
 * Holds two amounts, contrast and brightness, for a shader pass that reads the input slot and
 * draws into the output slot. The setters clamp what callers give, while Execute binds the fields
 * as they stand, so a value that came in through VisitStored can still lie outside the range
 * there.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Shifts the contrast and the brightness of its input.
class KContrastBrightnessNode : public KShaderNode {
  KILN_NODE_KIND(KContrastBrightnessNode, .title = "Contrast Brightness",
                 .creationMenu = "Filter/Contrast & Brightness", .icon = "Kiln/NodeIcons/ContrastBrightness",
                 .documentation = "docs/nodes/ContrastBrightness.md",
                 .shader = "Hidden/Kiln/ContrastBrightness",
                 .summary =
                     "Brightness from -1 to 1 moves red, green and blue toward black or white (half way at "
                     "the ends); then Contrast from -1 (flat mid-gray) through 0 (unchanged) to 1 (a hard "
                     "cut at 0.5) steepens or flattens them around 0.5. Alpha is kept.")

 public:
  // MAIN_TEX, RRR and PASS, which Execute also uses, are inherited; this struct adds what is
  // particular to the node.
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int CONTRAST = Engine::Shader::PropertyToID("_Contrast");
    static inline const int BRIGHTNESS = Engine::Shader::PropertyToID("_Brightness");
  };
  // Shared by both setters and by the stored-value visit, so a change here moves the limits of
  // both amounts. SetContrast with 1.5 stores 1.
  static constexpr KRange<float> kAmountRange{-1.0f, 1.0f};

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  const KFloatParameter& Contrast() const { return contrast; }
  /// Copies the value, clamped to [-1, 1].
  void SetContrast(const KFloatParameter& value) { contrast.value = kAmountRange.Clamp(value.value); }
  const KFloatParameter& Brightness() const { return brightness; }
  /// Copies the value, clamped to [-1, 1].
  void SetBrightness(const KFloatParameter& value) { brightness.value = kAmountRange.Clamp(value.value); }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    // The base class's stored values are visited before the node's own.
    KShaderNode::VisitStored(v);
    v("contrast", contrast, kAmountRange);
    v("brightness", brightness, kAmountRange);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  // Both start at the neutral 0, so a new node leaves the colours as they are.
  KFloatParameter contrast{0.0f};
  KFloatParameter brightness{0.0f};
};

}  // namespace Quorvel::Kiln
