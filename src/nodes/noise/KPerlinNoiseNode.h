#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Gradient noise over a lattice that tiles; the base of Billow Noise and Ridged Noise, which draw
/// the same noise with another pass of the same shader.
class KPerlinNoiseNode : public KShaderNode {
  KILN_NODE_KIND(KPerlinNoiseNode, .title = "Perlin Noise", .creationMenu = "Noise/Perlin Noise",
                 .icon = "Kiln/NodeIcons/PerlinNoise", .documentation = "docs/nodes/PerlinNoise.md",
                 .shader = "Hidden/Kiln/PerlinNoise",
                 .summary =
                     "Smooth gradient noise in [0, 1] with Scale cells across the image, tiling "
                     "seamlessly; Seed picks the pattern and Variant turns every gradient of it "
                     "(0 and 1 are the same pattern).")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int VARIANT = Engine::Shader::PropertyToID("_VariantMatrix");
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Noise Map", KSlotType::Output, KSlotDataType::Gray, 0);

#define KILN_PERLIN_NOISE_PARAMETERS(ROW)                                                                  \
  ROW(KIntParameter, scale, Scale, 5,                                                                      \
      .text = "Noise cells across the image and up it; more gives finer noise", .range = KAtLeast(1),      \
      .uniform = "_Scale")                                                                                 \
  ROW(KIntParameter, seed, Seed, 1,                                                                        \
      .text = "Picks the random pattern; every whole number gives another one", .range = KAtLeast(1),      \
      .uniform = "_Seed")                                                                                  \
  ROW(KFloatParameter, variant, Variant, 0.0f,                                                             \
      .text =                                                                                              \
          "Turns every gradient of the noise by this part of a full turn, morphing the pattern smoothly; " \
          "0 and 1 give the same pattern",                                                                 \
      .range = {0.0f, 1.0f})
  KILN_PARAMETERS(KShaderNode, KILN_PERLIN_NOISE_PARAMETERS)

  /// The pass of the shader this kind draws with: 0 Perlin, 1 Billow, 2 Ridged.
  virtual int ShaderPass() const { return 0; }

  /// The rotation about z by `variant` turns, as "_VariantMatrix" receives it. A variant that is not
  /// a finite number (a broken stored graph) turns nothing.
  static Engine::Matrix4x4 VariantMatrix(float variant);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
