/*
 * Declares the node that undoes the polar unrolling, with one RGBA input, one RGBA output and no
 * parameters of its own. The geometry is fixed by its shader, so the class holds no state beyond
 * its slots.
 */
#pragma once

#include <memory>
#include <string_view>

#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Rolls a polar layout up around the centre, the inverse of Cartesian To Polar.
class KPolarToCartesianNode : public KShaderNode {
  // For example, the middle of the output's left edge is half a turn round at full distance, so it
  // shows the input at (0.5, 1). The corner (1, 1) lies about 0.707 from the centre, beyond the
  // 0.5 that the height covers, and takes the top row at an eighth of the width.
  KILN_NODE_KIND(KPolarToCartesianNode, .title = "Polar To Cartesian",
                 .creationMenu = "Transformation/Polar To Cartesian",
                 .icon = "Kiln/NodeIcons/PolarToCartesian", .documentation = "docs/nodes/PolarToCartesian.md",
                 .shader = "Hidden/Kiln/PolarToCartesian",
                 .summary =
                     "Rolls the input up around the centre: its width becomes a full turn counter-clockwise "
                     "from the right, seamless where the left and right edges meet, and its height the "
                     "distance from the centre to the middle of an edge; the corners continue the top row. "
                     "The inverse of Cartesian To Polar.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
