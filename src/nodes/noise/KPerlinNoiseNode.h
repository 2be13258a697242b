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
    static inline const int SCALE = Engine::Shader::PropertyToID("_Scale");
    static inline const int SEED = Engine::Shader::PropertyToID("_Seed");
    static inline const int VARIANT = Engine::Shader::PropertyToID("_VariantMatrix");
  };
  static constexpr KRange<int> kScaleRange = KRange<int>::AtLeast(1);
  static constexpr KRange<int> kSeedRange = KRange<int>::AtLeast(1);
  static constexpr KRange<float> kVariantRange{0.0f, 1.0f};

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Noise Map", KSlotType::Output, KSlotDataType::Gray, 0);

  const KIntParameter& Scale() const { return scale; }
  /// Copies the value, at least 1.
  void SetScale(const KIntParameter& value) { scale.value = kScaleRange.Clamp(value.value); }
  const KIntParameter& Seed() const { return seed; }
  /// Copies the value, at least 1.
  void SetSeed(const KIntParameter& value) { seed.value = kSeedRange.Clamp(value.value); }
  const KFloatParameter& Variant() const { return variant; }
  /// Copies the value, clamped to [0, 1].
  void SetVariant(const KFloatParameter& value) { variant.value = kVariantRange.Clamp(value.value); }
  /// The pass of the shader this kind draws with: 0 Perlin, 1 Billow, 2 Ridged.
  virtual int ShaderPass() const { return 0; }

  /// The rotation about z by `variant` turns, as "_VariantMatrix" receives it. A variant that is not
  /// a finite number (a broken stored graph) turns nothing.
  static Engine::Matrix4x4 VariantMatrix(float variant);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    v("scale", scale, kScaleRange);
    v("seed", seed, kSeedRange);
    v("variant", variant, kVariantRange);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KIntParameter scale{5};
  KIntParameter seed{1};
  KFloatParameter variant{0.0f};
};

}  // namespace Quorvel::Kiln
