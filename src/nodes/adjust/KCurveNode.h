#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Engine {
class Texture2D;
}

namespace Quorvel::Kiln {

/// Remaps its input through user curves: one for red, green and blue together, one for each
/// channel.
class KCurveNode : public KShaderNode {
  KILN_NODE_KIND(KCurveNode, .title = "Curve", .creationMenu = "Filter/Curve", .icon = "Kiln/NodeIcons/Curve",
                 .documentation = "docs/nodes/Curve.md", .shader = "Hidden/Kiln/Curve",
                 .summary =
                     "Remaps every channel through curves of input to output value over [0, 1]: red, "
                     "green and blue go through Curve RGB and then through their own curve, alpha "
                     "through Curve A. A curve left empty is the straight line from (0, 0) to (1, 1).")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int CURVE_RGB = Engine::Shader::PropertyToID("_CurveRGB");
    static inline const int CURVE_R = Engine::Shader::PropertyToID("_CurveR");
    static inline const int CURVE_G = Engine::Shader::PropertyToID("_CurveG");
    static inline const int CURVE_B = Engine::Shader::PropertyToID("_CurveB");
    static inline const int CURVE_A = Engine::Shader::PropertyToID("_CurveA");
  };
  /// Samples per lookup texture, at t = i / (kLookupSize - 1).
  static constexpr int kLookupSize = 1024;

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  /// Stores the straight line from (0, 0) to (1, 1) into a parameter that holds no curve: a
  /// curve left empty is the identity, and is filled with it when read or drawn.
  static void Fill(KCurveParameter& parameter);

  // A curve is drawn through a lookup texture `Execute` makes.
#define KILN_CURVE_PARAMETERS(ROW)                                                                           \
  ROW(KCurveParameter, curveRGB, CurveRGB, {},                                                               \
      .text =                                                                                                \
          "Output value of red, green and blue for each input value from 0 to 1, before their own curves",   \
      .fill = &Fill, .example = Engine::AnimationCurve::EaseInOut(0.2f, 0, 0.8f, 1))                         \
  ROW(KCurveParameter, curveR, CurveR, {}, .text = "Output value of red for each input value from 0 to 1",   \
      .fill = &Fill)                                                                                         \
  ROW(KCurveParameter, curveG, CurveG, {}, .text = "Output value of green for each input value from 0 to 1", \
      .fill = &Fill)                                                                                         \
  ROW(KCurveParameter, curveB, CurveB, {}, .text = "Output value of blue for each input value from 0 to 1",  \
      .fill = &Fill)                                                                                         \
  ROW(KCurveParameter, curveA, CurveA, {}, .text = "Output value of alpha for each input value from 0 to 1", \
      .fill = &Fill)
  KILN_PARAMETERS(KShaderNode, KILN_CURVE_PARAMETERS)

  /// The lookup texture of `curve`: 1024 x 1 linear float pixels, pixel i holding the curve's value
  /// at i / 1023 in all four channels, unclamped; uploaded, clamped at the edges, bilinear. The
  /// caller owns it and destroys it.
  static std::shared_ptr<Engine::Texture2D> CreateCurveTexture(const Engine::AnimationCurve& curve);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;

 private:
};

}  // namespace Quorvel::Kiln
