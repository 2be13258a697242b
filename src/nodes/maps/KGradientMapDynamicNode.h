/*
 * Declares a shader node with two texture inputs and one colour output, where the colours come
 * from another node's texture and not from a stored gradient. The axis selects the shader pass
 * through Pass, while the slice names a shader uniform in its parameter row. Execute joins the
 * two, binding both inputs to the material before it draws.
 */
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
    // Read from the descriptor, so the shader's name is written once, in the kind declaration
    // above, which has to stay ahead of this struct.
    static constexpr std::string_view SHADER = kDescriptor.shader;
    // The property ids are looked up once during static initialisation and shared by all nodes of
    // this kind.
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static inline const int GRADIENT_TEX = Engine::Shader::PropertyToID("_GradientTex");
    /// Flags a single-channel Gradient input.
    static constexpr std::string_view RRR = "RRR";
  };

  // Member initialisers run in declaration order, so the slots are added as Main Texture,
  // Gradient, Output, matching the 0, 1, 2 they pass. Keep the two in step when adding a slot.
  const std::shared_ptr<KSlot> mainTextureSlot =
      AddSlot("Main Texture", KSlotType::Input, KSlotDataType::Gray, 0);
  const std::shared_ptr<KSlot> gradientSlot = AddSlot("Gradient", KSlotType::Input, KSlotDataType::RGBA, 1);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 2);

// Axis has no uniform because it only picks the pass. Slice reaches the shader by its "_Slice"
// uniform, so Execute does not set it by hand.
#define KILN_GRADIENT_MAP_DYNAMIC_PARAMETERS(ROW)                                                         \
  ROW(KAxisParameter, axis, Axis, KAxis::Horizontal,                                                      \
      .text =                                                                                             \
          "Whether the colours are read along a row (Horizontal) or a column (Vertical) of the Gradient") \
  ROW(KFloatParameter, slice, Slice, 0.0f,                                                                \
      .text = "Which row (0 bottom, 1 top) or column (0 left, 1 right) of the Gradient is read",          \
      .range = {0.0f, 1.0f}, .uniform = "_Slice", .example = 0.5f)
  KILN_PARAMETERS(KShaderNode, KILN_GRADIENT_MAP_DYNAMIC_PARAMETERS)

  /// The pass the axis draws with: 0 Horizontal, 1 Vertical. A stored number that names neither
  /// draws as the nearer of the two.
  int Pass() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
