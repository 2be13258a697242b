/*
 * Declares a generator node without inputs: two whole-number parameters feed one shader pass that
 * fills a gray output. The setters and VisitStored use the same range constants, so a bound
 * changed here changes for both. Execute reads the fields as they stand and does not clamp them
 * again.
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
  struct KConst {
    // Taken from the descriptor so that the shader name is written once; KILN_NODE_KIND has to
    // stay above this struct for kDescriptor to be known here.
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int SCALE = Engine::Shader::PropertyToID("_Scale");
    static inline const int SEED = Engine::Shader::PropertyToID("_Seed");
    static constexpr int PASS = 0;
  };
  static constexpr KRange<int> kScaleRange = KRange<int>::AtLeast(1);
  static constexpr KRange<int> kSeedRange = KRange<int>::AtLeast(1);

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Noise Map", KSlotType::Output, KSlotDataType::Gray, 0);

  const KIntParameter& Scale() const { return scale; }
  /// Copies the value, at least 1.
  void SetScale(const KIntParameter& value) { scale.value = kScaleRange.Clamp(value.value); }
  const KIntParameter& Seed() const { return seed; }
  /// Copies the value, at least 1.
  void SetSeed(const KIntParameter& value) { seed.value = kSeedRange.Clamp(value.value); }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    // A member template cannot be virtual, so this version hides the base's and has to call it by
    // hand, or the base's entries would be left out.
    KShaderNode::VisitStored(v);
    v("scale", scale, kScaleRange);
    v("seed", seed, kSeedRange);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KIntParameter scale{5};
  KIntParameter seed{1};
};

}  // namespace Quorvel::Kiln
