/*
 * Adds to the shared radius-blur base only what sets the box kind apart: its descriptor, its
 * shader name and the Box kernel. The slots, the radius and the drawing come from the base.
 */
#pragma once

#include <string_view>

#include "nodes/blur/KRadiusBlurNode.h"

namespace Quorvel::Kiln {

/// A box blur: the mean of the square of pixels around each pixel.
class KBlurNode : public KRadiusBlurNode {
  KILN_NODE_KIND(
      KBlurNode, .title = "Blur", .creationMenu = "Filter/Blur", .icon = "Kiln/NodeIcons/Blur",
      .documentation = "docs/nodes/Blur.md", .shader = "Hidden/Kiln/Blur",
      .summary =
          "Averages the (2 Radius + 1) x (2 Radius + 1) pixels around each pixel (a box blur), all four "
          "channels, reading across the image edges by wrapping so that a tileable input stays "
          "tileable. Radius is in pixels, 0 to 100.")

 public:
  struct KConst : KRadiusBlurNode::KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };

  // With this kernel, radii above `kTapsMaxRadius` (6) may be summed through block means, never on
  // the Gaussian's coarse grid.
  KBlurNode() : KRadiusBlurNode(KBlurStages::KKernel::Box) {}
};

}  // namespace Quorvel::Kiln
