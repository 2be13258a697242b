/*
 * Turns Perlin noise into ridges by changing nothing but the shader pass; parameters, slots and
 * drawing are those of KPerlinNoiseNode.
 */
#pragma once

#include "nodes/noise/KPerlinNoiseNode.h"

namespace Quorvel::Kiln {

/// Billow noise inverted, 1 - |n|: sharp bright ridges along the creases.
class KRidgedNoiseNode : public KPerlinNoiseNode {
  KILN_NODE_KIND(KRidgedNoiseNode, .title = "Ridged Noise", .creationMenu = "Noise/Ridged Noise",
                 .icon = "Kiln/NodeIcons/RidgedNoise", .documentation = "docs/nodes/RidgedNoise.md",
                 .shader = "Hidden/Kiln/PerlinNoise",
                 .summary =
                     "Perlin noise folded and inverted, 1 - |n| in [0, 1]: sharp bright ridges "
                     "on a darker ground, tiling seamlessly; the parameters are Perlin "
                     "Noise's.")

 public:
  // An index into the passes of the PerlinNoise shader named above, so it must stay in step with
  // their order.
  int ShaderPass() const override { return 2; }
};

}  // namespace Quorvel::Kiln
