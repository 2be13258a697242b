#pragma once

#include <algorithm>
#include <memory>
#include <string_view>

#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// A classic levels adjustment, once for red, green and blue together and once for each channel.
class KLevelsNode : public KShaderNode {
  KILN_NODE_KIND(KLevelsNode, .title = "Levels", .creationMenu = "Filter/Levels",
                 .icon = "Kiln/NodeIcons/Levels", .documentation = "docs/nodes/Levels.md",
                 .shader = "Hidden/Kiln/Levels",
                 .summary =
                     "Levels: each control maps its input range [In Low, In High] onto [Out Low, Out "
                     "High], values outside the input range held at its ends, and bends the mid-tones "
                     "like a gamma so that In Mid (a fraction of the input range) lands half way. Red, "
                     "green and blue go through the luminance control and then their own; alpha "
                     "through its own.")

 public:
  /// One set of levels. No field is clamped or ordered; only `inMid` is clamped, when `In` is
  /// computed.
  class KLevelsControl {
   public:
    /// Input black point.
    float inLow = 0.0f;
    /// Input midpoint, as a fraction of the way from `inLow` to `inHigh`.
    float inMid = 0.5f;
    /// Input white point.
    float inHigh = 1.0f;
    /// Output black point.
    float outLow = 0.0f;
    /// Output white point.
    float outHigh = 1.0f;

    /// (inLow, the absolute midpoint inLow + (inHigh - inLow) * clamp(inMid, 0, 1), inHigh, 0).
    Engine::Vector4 In() const {
      return {inLow, inLow + (inHigh - inLow) * std::clamp(inMid, 0.0f, 1.0f), inHigh, 0.0f};
    }
    /// (outLow, outHigh, 0, 0).
    Engine::Vector4 Out() const { return {outLow, outHigh, 0.0f, 0.0f}; }

    template <class V>
    void VisitStored(V& v) {
      v("inLow", inLow);
      v("inMid", inMid);
      v("inHigh", inHigh);
      v("outLow", outLow);
      v("outHigh", outHigh);
    }
    friend bool operator==(const KLevelsControl&, const KLevelsControl&) = default;
  };
  using KLevelsControlParam = KGenericParameter<KLevelsControl>;

  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int IN_LUMINANCE = Engine::Shader::PropertyToID("_InLuminance");
    static inline const int OUT_LUMINANCE = Engine::Shader::PropertyToID("_OutLuminance");
    static inline const int IN_RED = Engine::Shader::PropertyToID("_InRed");
    static inline const int OUT_RED = Engine::Shader::PropertyToID("_OutRed");
    static inline const int IN_GREEN = Engine::Shader::PropertyToID("_InGreen");
    static inline const int OUT_GREEN = Engine::Shader::PropertyToID("_OutGreen");
    static inline const int IN_BLUE = Engine::Shader::PropertyToID("_InBlue");
    static inline const int OUT_BLUE = Engine::Shader::PropertyToID("_OutBlue");
    static inline const int IN_ALPHA = Engine::Shader::PropertyToID("_InAlpha");
    static inline const int OUT_ALPHA = Engine::Shader::PropertyToID("_OutAlpha");
    static inline const int GAMMA_LUMINANCE = Engine::Shader::PropertyToID("_GammaLuminance");
    /// The gammas of the red, green, blue and alpha controls.
    static inline const int GAMMA = Engine::Shader::PropertyToID("_Gamma");
    /// The pass drawn while only the luminance control changes anything.
    static constexpr int LUMINANCE_PASS = 1;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  // "Ouput" is the name this kind has always shown; hosts may look the slot up by it.
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Ouput", KSlotType::Output, KSlotDataType::RGBA, 1);

  /// Leaves every value as it is. Spelt out: a control's own defaults cannot be read before this
  /// class is complete.
  static constexpr KLevelsControl kUnchanged{0.0f, 0.5f, 1.0f, 0.0f, 1.0f};

  // A control is bound as the two vectors it computes, by `Execute`.
#define KILN_LEVELS_PARAMETERS(ROW)                                                              \
  ROW(KLevelsControlParam, luminanceControl, LuminanceControl, kUnchanged,                       \
      .text =                                                                                    \
          "Levels of red, green and blue together: the input's black, mid and white points and " \
          "the output's black and white points",                                                 \
      .example = KLevelsControl{0.2f, 0.4f, 0.8f, 0.0f, 1.0f})                                   \
  ROW(KLevelsControlParam, redControl, RedControl, kUnchanged,                                   \
      .text = "Levels of red, applied after the luminance levels")                               \
  ROW(KLevelsControlParam, greenControl, GreenControl, kUnchanged,                               \
      .text = "Levels of green, applied after the luminance levels")                             \
  ROW(KLevelsControlParam, blueControl, BlueControl, kUnchanged,                                 \
      .text = "Levels of blue, applied after the luminance levels")                              \
  ROW(KLevelsControlParam, alphaControl, AlphaControl, kUnchanged, .text = "Levels of alpha")
  KILN_PARAMETERS(KShaderNode, KILN_LEVELS_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
