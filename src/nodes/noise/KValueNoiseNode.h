/*
 * Declares a source node that gives one gray channel of tiling noise. It has no input slot, so its
 * two whole-number parameters shape the picture. The descriptor names the shader, and the
 * parameter table names the uniform that carries each value to it.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Lattice value noise: a random value at every lattice point, blended smoothly between them.
class KValueNoiseNode : public KShaderNode {
  KILN_NODE_KIND(KValueNoiseNode, .title = "Value Noise", .creationMenu = "Noise/Value Noise",
                 .icon = "Kiln/NodeIcons/ValueNoise", .documentation = "docs/nodes/ValueNoise.md",
                 .shader = "Hidden/Kiln/ValueNoise",
                 .summary =
                     "Blurry blocks of random grey in [0, 1]: a random value at each point of a "
                     "lattice of Scale cells across the image, blended smoothly between them "
                     "and tiling seamlessly; Seed picks the values.")

 public:
  // SHADER is read from the descriptor, so the shader's name is written once, in .shader above.
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Noise Map", KSlotType::Output, KSlotDataType::Gray, 0);

// Scale counts cells, so the default 5 makes each cell 0.2 of the image wide. Being a whole
// number, it ends the image on a cell border, which seamless tiling needs. The uniform strings
// must match the names the shader declares.
#define KILN_VALUE_NOISE_PARAMETERS(ROW)                                                                  \
  ROW(KIntParameter, scale, Scale, 5,                                                                     \
      .text = "Lattice cells across the image and up it; more gives smaller blobs", .range = KAtLeast(1), \
      .uniform = "_Scale")                                                                                \
  ROW(KIntParameter, seed, Seed, 1,                                                                       \
      .text = "Picks the random values; every whole number gives another pattern", .range = KAtLeast(1),  \
      .uniform = "_Seed")
  KILN_PARAMETERS(KShaderNode, KILN_VALUE_NOISE_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
