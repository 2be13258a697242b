/*
 * Describes a sharpening node with one input, one output and an intensity. The descriptor supplies
 * the shader name, the slots are created with the node, and the parameter row ties the intensity
 * to the shader uniform that carries it.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Sharpens its input with a small kernel scaled by an intensity.
class KSharpenNode : public KShaderNode {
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
    // A static constexpr member is evaluated where it stands, so the descriptor has to be declared
    // above this struct and be a constant expression.
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };
  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

// Only a lower bound is set, so intensities above 1 are in range. By the summary's rule, a pixel
// of 0.5 among four neighbours of 0.4 gains 4 x 0.1 at intensity 1 and becomes 0.9; at 2 it gains
// 0.8 and comes to 1.3.
#define KILN_SHARPEN_PARAMETERS(ROW)                                                                        \
  ROW(KFloatParameter, intensity, Intensity, 1.0f,                                                          \
      .text =                                                                                               \
          "How far each pixel moves away from its neighbours: 0 leaves the input, 1 is the classic kernel", \
      .range = KAtLeast(0.0f), .uniform = "_Intensity", .example = 2.0f)
  KILN_PARAMETERS(KAbstractTextureNode, KILN_SHARPEN_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
