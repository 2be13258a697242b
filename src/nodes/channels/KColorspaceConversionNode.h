/*
 * Describes a node that decodes or encodes colour with the sRGB curves. One parameter chooses the
 * direction, and that choice also selects the shader pass, so the enumeration and the shader have
 * to agree on their order. The rest is one input, one output and the constants for binding the
 * texture.
 */
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Converts colour between gamma-encoded (sRGB) and linear values.
class KColorspaceConversionNode : public KShaderNode {
  KILN_NODE_KIND(KColorspaceConversionNode, .title = "Colorspace Conversion",
                 .creationMenu = "Basic/Colorspace Conversion", .icon = "Kiln/NodeIcons/ColorspaceConversion",
                 .documentation = "docs/nodes/ColorspaceConversion.md",
                 .shader = "Hidden/Kiln/ColorspaceConversion",
                 .summary =
                     "Converts the colour with the sRGB transfer functions (IEC 61966-2-1): "
                     "GammaToLinear decodes sRGB-encoded values to linear ones, LinearToGamma encodes. "
                     "Alpha is kept.")

 public:
  /// Which way to convert; its number is the shader pass.
#define KILN_CONVERSION_MODE_MEMBERS(M) M(GammaToLinear), M(LinearToGamma)
  // Reordering these members would swap the passes, and with them the two conversions.
  // GammaToLinear takes 0.5 to about 0.214, and LinearToGamma takes 0.214 back to about 0.5.
  KILN_NESTED_ENUM(KConversionMode, KILN_CONVERSION_MODE_MEMBERS)
  using KConversionModeParameter = KGenericParameter<KConversionMode>;

  /// No `PASS`: the pass is the conversion mode's number.
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    // A string, unlike the integer property id above it: here the gray marker is a keyword,
    // whereas the blur nodes use a float property of similar name.
    static constexpr std::string_view RRR = "RRR";
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

// The row names no uniform, since the mode reaches the shader as the pass that is drawn and not as
// a value it reads.
#define KILN_COLORSPACE_CONVERSION_PARAMETERS(ROW)                                              \
  ROW(KConversionModeParameter, conversionMode, ConversionMode, KConversionMode::GammaToLinear, \
      .text =                                                                                   \
          "GammaToLinear decodes sRGB-encoded colour (it darkens the mid-tones), LinearToGamma encodes it")
  KILN_PARAMETERS(KShaderNode, KILN_COLORSPACE_CONVERSION_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  /// Throws `ArgumentException` for a stored mode outside `KConversionMode`.
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
