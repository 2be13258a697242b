#pragma once

#include "nodes/noise/KPerlinNoiseNode.h"

namespace Quorvel::Kiln {

/// Perlin noise folded at its middle, |n|: dark creases between soft, puffy lobes.
class KBillowNoiseNode : public KPerlinNoiseNode {
  KILN_NODE_KIND(KBillowNoiseNode, .title = "Billow Noise", .creationMenu = "Noise/Billow Noise",
                 .icon = "Kiln/NodeIcons/BillowNoise", .documentation = "docs/nodes/BillowNoise.md",
                 .shader = "Hidden/Kiln/PerlinNoise",
                 .summary =
                     "Perlin noise folded at its middle grey, |n| in [0, 1]: soft lobes "
                     "divided by dark creases, tiling seamlessly; the parameters are Perlin "
                     "Noise's.")

 public:
  int ShaderPass() const override { return 1; }
};

}  // namespace Quorvel::Kiln
