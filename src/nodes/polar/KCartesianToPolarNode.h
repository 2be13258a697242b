/*
 * Declares the node that unrolls an image into angle and distance; the slots and the drawing come
 * from the base class, and this one adds the descriptor with its shader.
 */
#pragma once

#include <string_view>

#include "nodes/polar/KPolarConversionNode.h"

namespace Quorvel::Kiln {

/// Unrolls its input around the centre into a polar layout.
class KCartesianToPolarNode : public KPolarConversionNode {
  // For example, output point (0.25, 1) is a quarter turn at full distance, so it reads the input
  // at (0.5, 1), the middle of the top edge.
  KILN_NODE_KIND(KCartesianToPolarNode, .title = "Cartesian To Polar",
                 .creationMenu = "Transformation/Cartesian To Polar",
                 .icon = "Kiln/NodeIcons/CartesianToPolar", .documentation = "docs/nodes/CartesianToPolar.md",
                 .shader = "Hidden/Kiln/CartesianToPolar",
                 .summary =
                     "Unrolls the input around its centre: across the output runs the angle, a full turn "
                     "counter-clockwise from the right, and up it the distance from the centre, to the "
                     "middle of an edge at the top. Polar To Cartesian rolls it back up.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };
};

}  // namespace Quorvel::Kiln
