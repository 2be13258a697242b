/*
 * Declares the node that rolls an angle-and-distance image back into a round one, adding its own
 * descriptor and shader to the base class's slots and drawing.
 */
#pragma once

#include <string_view>

#include "nodes/polar/KPolarConversionNode.h"

namespace Quorvel::Kiln {

/// Rolls a polar layout up around the centre, the inverse of Cartesian To Polar.
class KPolarToCartesianNode : public KPolarConversionNode {
  // A corner lies about 0.707 from the centre, beyond the 0.5 that the input's top row stands for,
  // which is why the corners repeat that row.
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
  // The base class's Execute names KMainInputConst directly, so a PASS redefined here would not
  // change the draw.
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };
};

}  // namespace Quorvel::Kiln
