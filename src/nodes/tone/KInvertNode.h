/*
 * Declares a node without settings that passes its input through one inverting shader pass to its
 * output. It has nothing of its own to store, so it adds no VisitStored.
 */
#pragma once

#include <memory>
#include <string_view>

#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Inverts the colour of every pixel of its input.
class KInvertNode : public KShaderNode {
  // Applying the node twice gives the input back, as 1 - (1 - x) is x: 0.2 becomes 0.8 and then
  // 0.2 again.
  KILN_NODE_KIND(KInvertNode, .title = "Invert", .creationMenu = "Filter/Invert",
                 .icon = "Kiln/NodeIcons/Invert", .documentation = "docs/nodes/Invert.md",
                 .shader = "Hidden/Kiln/Invert",
                 .summary = "Inverts the colour of every pixel (1 - rgb); alpha is kept.")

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
