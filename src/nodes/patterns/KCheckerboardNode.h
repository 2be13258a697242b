/*
 * Declares a pattern node without inputs that fills an RGBA output with two alternating colours.
 * Its scale is bounded and its colours are not, which shows in both the setters and VisitStored.
 * Execute passes all three values to the shader's single pass used here.
 */
#pragma once

#include <memory>
#include <string_view>

#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Squares of two alternating colours.
class KCheckerboardNode : public KShaderNode {
  KILN_NODE_KIND(KCheckerboardNode, .title = "Checkerboard", .creationMenu = "Shapes & Patterns/Checkerboard",
                 .icon = "Kiln/NodeIcons/Checkerboard", .documentation = "docs/nodes/Checkerboard.md",
                 .shader = "Hidden/Kiln/Checkerboard",
                 .summary =
                     "Squares alternating Color 0 and Color 1, Color 0 at the bottom-left. Scale is the "
                     "number of two-square pairs across and up (2 gives 4 x 4 squares), so any whole "
                     "scale tiles.")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int SCALE = Engine::Shader::PropertyToID("_Scale");
    static inline const int COLOR_0 = Engine::Shader::PropertyToID("_Color0");
    static inline const int COLOR_1 = Engine::Shader::PropertyToID("_Color1");
    static constexpr int PASS = 0;
  };
  // One unit is a pair of squares, so the number across is even: scale 3 gives 6 squares, the last
  // differs in colour from the first, and the alternation carries on when the image repeats.
  static constexpr KRange<int> kScaleRange = KRange<int>::AtLeast(1);

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 0);

  const KIntParameter& Scale() const { return scale; }
  /// Copies the value, at least 1.
  void SetScale(const KIntParameter& value) { scale.value = kScaleRange.Clamp(value.value); }
  // Colours have no range, so their setters replace the whole parameter, while SetScale writes
  // just the clamped number into the existing one.
  const KColorParameter& Color0() const { return color0; }
  /// Replaces the parameter.
  void SetColor0(const KColorParameter& value) { color0 = value; }
  const KColorParameter& Color1() const { return color1; }
  /// Replaces the parameter.
  void SetColor1(const KColorParameter& value) { color1 = value; }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    // The range goes along with the scale so that a visitor has the same lower bound of 1 that
    // SetScale applies.
    v("scale", scale, kScaleRange);
    v("color0", color0);
    v("color1", color1);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  // With these defaults a new node shows 4 x 4 squares, each a quarter of the image wide, with
  // white at the bottom-left.
  KIntParameter scale{2};
  KColorParameter color0{Engine::Color::White()};
  KColorParameter color1{Engine::Color::Black()};
};

}  // namespace Quorvel::Kiln
