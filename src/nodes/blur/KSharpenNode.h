/*
 * Describes a sharpen node with one RGBA input, one RGBA output and a strength that its setter
 * keeps from going negative. Execute hands the strength to the shader, and VisitStored offers the
 * same field with the same range to the visitor that walks the stored state.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Sharpens its input with a small kernel scaled by an intensity.
class KSharpenNode : public KShaderNode {
  // KConst::SHADER reads the shader name through kDescriptor, so it is written only here.
  KILN_NODE_KIND(KSharpenNode, .title = "Sharpen", .creationMenu = "Filter/Sharpen",
                 .icon = "Kiln/NodeIcons/Sharpen", .documentation = "docs/nodes/Sharpen.md",
                 .shader = "Hidden/Kiln/Sharpen",
                 .summary =
                     "Sharpens the colour: each pixel moves away from its four neighbours by Intensity "
                     "times its difference from them (1 is the classic 3 x 3 sharpen kernel, 0 leaves the "
                     "input as it is); alpha is kept. Neighbours across an edge come from the opposite "
                     "edge, so a tileable input stays tileable.")

 public:
  struct KConst : KMainInputConst {  // MAIN_TEX, RRR (the keyword), PASS
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int INTENSITY = Engine::Shader::PropertyToID("_Intensity");
  };
  // No upper bound: -0.5 becomes 0, while 7.5 stays 7.5.
  static constexpr KRange<float> kIntensityRange = KRange<float>::AtLeast(0.0f);

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  // Const only, so a caller can't change the value without passing the clamp in SetIntensity.
  const KFloatParameter& Intensity() const { return intensity; }
  /// Copies the value, at least 0.
  void SetIntensity(const KFloatParameter& value) { intensity.value = kIntensityRange.Clamp(value.value); }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    // The range goes along so that a visitor can hold a stored value to the setter's limit.
    v("intensity", intensity, kIntensityRange);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KFloatParameter intensity{1.0f};
};

}  // namespace Quorvel::Kiln
