/*
 * Declares a pattern node without inputs, whose three parameters shape one gray image. The getters
 * return const references, so callers change a value through its setter, which clamps it. Execute
 * uploads the two sizes directly and the tiling through UvToCellMatrix, which is public and can be
 * called without drawing anything.
 */
#pragma once

#include <memory>
#include <string_view>

#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// A brick wall in one channel.
class KBrickNode : public KShaderNode {
  KILN_NODE_KIND(KBrickNode, .title = "Brick", .creationMenu = "Shapes & Patterns/Brick",
                 .icon = "Kiln/NodeIcons/Brick", .documentation = "docs/nodes/Brick.md",
                 .shader = "Hidden/Kiln/Brick",
                 .summary =
                     "A running-bond brick wall as a height: Tiling bricks across and twice as many rows "
                     "up, so that it tiles. Bricks are 1 and the mortar between them 0; Gap Size is the "
                     "mortar's width as a fraction of a brick's height, and Inner Size the flat top of "
                     "each brick, the rest bevelling down to the mortar (1 gives sharp edges).")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    // The ids are looked up once, during static initialisation, so Execute does no lookup by name;
    // PropertyToID has to work that early.
    static inline const int UV_TO_CELL_MATRIX = Engine::Shader::PropertyToID("_UvToCellMatrix");
    static inline const int GAP_SIZE = Engine::Shader::PropertyToID("_GapSize");
    static inline const int INNER_SIZE = Engine::Shader::PropertyToID("_InnerSize");
    static constexpr int PASS = 0;
  };
  // Whole bricks across the image are what lets the pattern tile, hence an integer; a tiling of 0
  // would turn the matrix's scale entries to zero and collapse every UV onto one point.
  static constexpr KRange<int> kTilingRange = KRange<int>::AtLeast(1);
  static constexpr KRange<float> kGapSizeRange{0.0f, 1.0f};
  static constexpr KRange<float> kInnerSizeRange{0.0f, 1.0f};

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);

  const KIntParameter& Tiling() const { return tiling; }
  /// Copies the value, at least 1.
  void SetTiling(const KIntParameter& value) { tiling.value = kTilingRange.Clamp(value.value); }
  const KFloatParameter& GapSize() const { return gapSize; }
  /// Copies the value, clamped to [0, 1].
  void SetGapSize(const KFloatParameter& value) { gapSize.value = kGapSizeRange.Clamp(value.value); }
  const KFloatParameter& InnerSize() const { return innerSize; }
  /// Copies the value, clamped to [0, 1].
  void SetInnerSize(const KFloatParameter& value) { innerSize.value = kInnerSizeRange.Clamp(value.value); }

  /// The matrix bound to "_UvToCellMatrix": diag(T, 2T, T, 1) for tiling T.
  Engine::Matrix4x4 UvToCellMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    // Base entries go first, then each parameter with the range its setter uses. A parameter added
    // to the class has to be listed here too, or visitors will not see it.
    KAbstractTextureNode::VisitStored(v);
    v("tiling", tiling, kTilingRange);
    v("gapSize", gapSize, kGapSizeRange);
    v("innerSize", innerSize, kInnerSizeRange);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KIntParameter tiling{2};
  KFloatParameter gapSize{0.1f};
  // The upper end of the range: the flat top covers the whole brick, so a new node shows sharp
  // edges without a bevel.
  KFloatParameter innerSize{1.0f};
};

}  // namespace Quorvel::Kiln
