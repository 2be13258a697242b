/*
 * Declares a node without settings: a colour goes in, one shader pass runs, and a single gray
 * channel comes out. With no fields of its own to store, it adds no VisitStored.
 */
#pragma once

#include <memory>
#include <string_view>

#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Reduces a colour input to one gray value, its Rec. 709 luma.
class KGrayscaleNode : public KShaderNode {
  // The weights add up to 1, so white stays 1 and an input that is already gray keeps its value;
  // pure green (0, 1, 0) gives 0.7152.
  KILN_NODE_KIND(KGrayscaleNode, .title = "Grayscale", .creationMenu = "Filter/Grayscale",
                 .icon = "Kiln/NodeIcons/Grayscale", .documentation = "docs/nodes/Grayscale.md",
                 .shader = "Hidden/Kiln/Grayscale",
                 .summary =
                     "Turns a colour into one gray value, its luma: 0.2126 red + 0.7152 green + 0.0722 blue "
                     "(Rec. 709) of the values as stored. The output has one channel; alpha is dropped.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Color", KSlotType::Input, KSlotDataType::RGBA, 0);
  // Declared Gray, unlike the input, because the result has one channel.
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Gray", KSlotType::Output, KSlotDataType::Gray, 1);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
