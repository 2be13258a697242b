/*
 * Describes a filter node with one input, one output and two values from -1 to 1. Unlike a
 * parameter that names a uniform, these two name none, because the shader takes a slope and a
 * shift rather than the stored numbers. Execute therefore converts both and sets them on the
 * material before it draws.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Shifts the contrast and the brightness of its input.
class KContrastBrightnessNode : public KShaderNode {
  KILN_NODE_KIND(KContrastBrightnessNode, .title = "Contrast Brightness",
                 .creationMenu = "Filter/Contrast & Brightness", .icon = "Kiln/NodeIcons/ContrastBrightness",
                 .documentation = "docs/nodes/ContrastBrightness.md",
                 .shader = "Hidden/Kiln/ContrastBrightness",
                 .summary =
                     "Brightness from -1 to 1 moves red, green and blue toward black or white (half way at "
                     "the ends); then Contrast from -1 (flat mid-gray) through 0 (unchanged) to 1 (a hard "
                     "cut at 0.5) steepens or flattens them around 0.5. Alpha is kept.")

 public:
  // Execute takes MAIN_TEX, RRR and PASS from the base; only the shader name is added here.
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };

  // The slots are made by member initialisers, so they exist as soon as the node is constructed,
  // and the const pointers keep naming the same slots for its whole life.
  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  // Stored values outside [-1, 1] are kept as stored and clamped where they are drawn.
#define KILN_CONTRAST_BRIGHTNESS_PARAMETERS(ROW)                                                             \
  ROW(KFloatParameter, contrast, Contrast, 0.0f,                                                             \
      .text = "Spread of the values around mid-gray: -1 flattens them to gray, 1 cuts them hard at 0.5",     \
      .range = {-1.0f, 1.0f}, .example = 0.5f)                                                               \
  ROW(KFloatParameter, brightness, Brightness, 0.0f,                                                         \
      .text = "Moves the values toward black (-1, half way) or white (1, half way)", .range = {-1.0f, 1.0f}, \
      .example = 0.2f)
  KILN_PARAMETERS(KShaderNode, KILN_CONTRAST_BRIGHTNESS_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
