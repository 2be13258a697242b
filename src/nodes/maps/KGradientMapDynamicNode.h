#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Colours its gray input through one row or column of a second input.
class KGradientMapDynamicNode : public KShaderNode {
  KILN_NODE_KIND(KGradientMapDynamicNode, .title = "Gradient Map Dynamic",
                 .creationMenu = "Basic/Gradient Map Dynamic", .icon = "Kiln/NodeIcons/GradientMapDynamic",
                 .documentation = "docs/nodes/GradientMapDynamic.md",
                 .shader = "Hidden/Kiln/GradientMapDynamic",
                 .summary =
                     "Colours a gray input through one line of the Gradient input: with Axis Horizontal "
                     "the row at height Slice (0 bottom, 1 top), with Vertical the column at Slice (0 left, "
                     "1 right). Gray 0 takes the line's first pixel and 1 its last.")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static inline const int GRADIENT_TEX = Engine::Shader::PropertyToID("_GradientTex");
    static inline const int SLICE = Engine::Shader::PropertyToID("_Slice");
    /// Flags a single-channel Gradient input.
    static constexpr std::string_view RRR = "RRR";
  };
  static constexpr KRange<float> kSliceRange{0.0f, 1.0f};

  const std::shared_ptr<KSlot> mainTextureSlot =
      AddSlot("Main Texture", KSlotType::Input, KSlotDataType::Gray, 0);
  const std::shared_ptr<KSlot> gradientSlot = AddSlot("Gradient", KSlotType::Input, KSlotDataType::RGBA, 1);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 2);

  const KAxisParameter& Axis() const { return axis; }
  /// Replaces the parameter.
  void SetAxis(const KAxisParameter& value) { axis = value; }
  const KFloatParameter& Slice() const { return slice; }
  /// Copies the value, clamped to `kSliceRange`.
  void SetSlice(const KFloatParameter& value) { slice.value = kSliceRange.Clamp(value.value); }

  /// The pass the axis draws with: 0 Horizontal, 1 Vertical. A stored number that names neither
  /// draws as the nearer of the two.
  int Pass() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    v("axis", axis);
    v("slice", slice, kSliceRange);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KAxisParameter axis{KAxis::Horizontal};
  KFloatParameter slice{0.0f};
};

}  // namespace Quorvel::Kiln
