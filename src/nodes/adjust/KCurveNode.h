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

  /// Each getter first stores the straight line from (0, 0) to (1, 1) into a parameter that holds
  /// no curve, so an empty parameter acts as the identity and is filled on first use.
  KCurveParameter& CurveRGB() { return Filled(curveRGB); }
  KCurveParameter& CurveR() { return Filled(curveR); }
  KCurveParameter& CurveG() { return Filled(curveG); }
  KCurveParameter& CurveB() { return Filled(curveB); }
  KCurveParameter& CurveA() { return Filled(curveA); }
  /// The setters replace the parameter.
  void SetCurveRGB(const KCurveParameter& value) { curveRGB = value; }
  void SetCurveR(const KCurveParameter& value) { curveR = value; }
  void SetCurveG(const KCurveParameter& value) { curveG = value; }
  void SetCurveB(const KCurveParameter& value) { curveB = value; }
  void SetCurveA(const KCurveParameter& value) { curveA = value; }

  /// The lookup texture of `curve`: 1024 x 1 linear float pixels, pixel i holding the curve's value
  /// at i / 1023 in all four channels, unclamped; uploaded, clamped at the edges, bilinear. The
  /// caller owns it and destroys it.
  static std::shared_ptr<Engine::Texture2D> CreateCurveTexture(const Engine::AnimationCurve& curve);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    v("curveRGB", curveRGB);
    v("curveR", curveR);
    v("curveG", curveG);
    v("curveB", curveB);
    v("curveA", curveA);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  static KCurveParameter& Filled(KCurveParameter& parameter);

  KCurveParameter curveRGB;
  KCurveParameter curveR;
  KCurveParameter curveG;
  KCurveParameter curveB;
  KCurveParameter curveA;
};

}  // namespace Quorvel::Kiln
