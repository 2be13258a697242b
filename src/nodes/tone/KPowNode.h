/*
 * Declares a shader node that raises the colour channels of one RGBA input to a single exponent.
 * The exponent is a row of the parameter list and names its uniform there; Execute has no line of
 * its own for it. The default of 1 leaves values from 0 up unchanged.
 */
#pragma once

#include <memory>
#include <string_view>

#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Raises the colour of every pixel to a power.
class KPowNode : public KShaderNode {
  KILN_NODE_KIND(KPowNode, .title = "Pow", .creationMenu = "Filter/Pow", .icon = "Kiln/NodeIcons/Pow",
                 .documentation = "docs/nodes/Pow.md", .shader = "Hidden/Kiln/Pow",
                 .summary =
                     "Raises red, green and blue to the power Power (above 1 darkens the mid-tones, below 1 "
                     "lightens them); alpha is kept. Values below 0 count as 0.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };

  // The pointer is const, so the node keeps this same slot object for life, though the slot itself
  // can still change.
  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  // Any power, 0 and negative ones included, is kept as given.
#define KILN_POW_PARAMETERS(ROW)                                                                          \
  ROW(float, power, Power, 1.0f,                                                                          \
      .text =                                                                                             \
          "The exponent each channel is raised to: above 1 darkens the mid-tones, below 1 lightens them", \
      .uniform = "_Power", .example = 2.2f)
  // With an exponent of 2.2 a channel of 0.5 becomes about 0.218, while 0 and 1 stay put.
  KILN_PARAMETERS(KShaderNode, KILN_POW_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
