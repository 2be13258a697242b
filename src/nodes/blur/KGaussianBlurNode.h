/*
 * Adds to the shared radius-blur base its own descriptor, shader name and the Gaussian kernel;
 * slots, radius and drawing are inherited.
 */
#pragma once

#include <string_view>

#include "nodes/blur/KRadiusBlurNode.h"

namespace Quorvel::Kiln {

/// A Gaussian blur whose sigma is a third of its radius.
class KGaussianBlurNode : public KRadiusBlurNode {
  KILN_NODE_KIND(
      KGaussianBlurNode, .title = "Gaussian Blur", .creationMenu = "Filter/Gaussian Blur",
      .icon = "Kiln/NodeIcons/GaussianBlur", .documentation = "docs/nodes/GaussianBlur.md",
      .shader = "Hidden/Kiln/GaussianBlur",
      .summary =
          "Blurs with the Gaussian of sigma = Radius / 3 pixels (reaching Radius pixels to each side), all "
          "four channels, reading across the image edges by wrapping so that a tileable input "
          "stays tileable. Radius is in pixels, 0 to 100.")

 public:
  struct KConst : KRadiusBlurNode::KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };

  // The kernel sends radii from 24 on through a coarse grid in `KBlurStages::Draw`: radius 24
  // gives a sigma of 8 texels and a grid spacing of about 2.7.
  KGaussianBlurNode() : KRadiusBlurNode(KBlurStages::KKernel::Gaussian) {}
};

}  // namespace Quorvel::Kiln
