/*
 * Declares a shader node that recolours one RGBA texture through three whole-number settings, hue
 * in degrees and saturation and lightness in percent. The settings are rows of one macro list
 * handed to KILN_PARAMETERS, and Execute in the source file divides each by the upper end of its
 * range before drawing a full quad. All three default to 0, which by the summary's formula leaves
 * the colour as it was.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Shifts the hue, saturation and lightness of its input.
class KHslNode : public KShaderNode {
  KILN_NODE_KIND(KHslNode, .title = "HSL", .creationMenu = "Filter/HSL", .icon = "Kiln/NodeIcons/HSL",
                 .documentation = "docs/nodes/HSL.md", .shader = "Hidden/Kiln/HSL",
                 .summary =
                     "Turns the hue round the colour wheel by Hue degrees (-180 to 180), scales the "
                     "saturation by 1 + Saturation / 100 and moves the lightness toward black (negative "
                     "Lightness) or white (positive), in the hexcone HSL model. Values are read within "
                     "[0, 1]; alpha is kept.")

 public:
  struct KConst : KMainInputConst {
    // Taken from the descriptor, so the shader path is written in one place.
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  // Bound as fractions in [-1, 1] for values within the ranges; the shader wraps the hue and
  // clamps the other two, so stored values beyond the ranges are safe.
#define KILN_HSL_PARAMETERS(ROW)                                                                            \
  ROW(KIntParameter, hue, Hue, 0, .text = "Turn of the hue round the colour wheel, in degrees",             \
      .range = {-180, 180}, .uniform = "_Hue", .scale = 1.0f / 180.0f, .example = 120)                      \
  ROW(KIntParameter, saturation, Saturation, 0,                                                             \
      .text = "Change of the saturation, in percent: -100 turns the colour gray, 100 doubles it",           \
      .range = {-100, 100}, .uniform = "_Saturation", .scale = 1.0f / 100.0f, .example = 30)                \
  ROW(KIntParameter, lightness, Lightness, 0,                                                               \
      .text = "Move of the lightness toward black (-100) or white (100), in percent", .range = {-100, 100}, \
      .uniform = "_Lightness", .scale = 1.0f / 100.0f)
  // A hue of 120 is bound as 120 / 180, about 0.667, and a saturation of 30 as 0.3. Execute spells
  // out the same divisors, so a change to a scale here has to be matched there.
  KILN_PARAMETERS(KShaderNode, KILN_HSL_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
