#pragma once

#include <memory>

#include "graph/KAbstractTextureNode.h"

namespace Quorvel::Kiln {

/// A bend in a link: its output carries its input's texture as it is, with no draw, no copy and no
/// target of its own, so a graph reads the same with or without it.
class KRerouteNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KRerouteNode, .title = "Reroute", .creationMenu = "Layout/Reroute",
                 .icon = "Kiln/NodeIcons/Reroute", .documentation = "docs/nodes/Reroute.md",
                 .summary = "A bend in a link: hands its input's texture on unchanged, without drawing.")

 public:
  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  /// Carries the data type of whatever feeds the input once the node has run, so that a reader
  /// flags a single-channel texture as it would behind the direct link.
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
