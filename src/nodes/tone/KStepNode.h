#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Quantises every channel of its input into a number of levels (posterisation).
class KStepNode : public KShaderNode {
  // With Step 4 the bands are 0.25 wide, so 0.3 and 0.45 both fall into the second band and come
  // out equal.
  KILN_NODE_KIND(KStepNode, .title = "Step", .creationMenu = "Filter/Step", .icon = "Kiln/NodeIcons/Step",
                 .documentation = "docs/nodes/Step.md", .shader = "Hidden/Kiln/Step",
                 .summary =
                     "Quantises red, green and blue into Step levels from 0 to 1: the range is cut into "
                     "Step equal bands and each band takes one level. Alpha is kept.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  // At least two levels, or there is nothing to quantise between; a stored count below 2 is bound
  // as stored and the shader counts it as 2.
#define KILN_STEP_PARAMETERS(ROW)                                                                    \
  ROW(KIntParameter, step, Step, 25, .text = "Number of levels each channel is cut into, from 2 up", \
      .range = KAtLeast(2), .uniform = "_Step", .example = 4)
  KILN_PARAMETERS(KShaderNode, KILN_STEP_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
