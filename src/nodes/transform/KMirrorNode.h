/*
 * Declares a shader node that reflects one part of an RGBA input onto the other, separately for X
 * and Y. Each axis has the same three settings: a switch for mirroring, a switch for flipping
 * first and the position of the line. The switches name shader keywords and the positions name
 * uniforms, all in one macro list. The defaults mirror about the vertical centre line and leave Y
 * alone.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Mirrors its input along X and/or Y about adjustable lines.
class KMirrorNode : public KShaderNode {
  KILN_NODE_KIND(KMirrorNode, .title = "Mirror", .creationMenu = "Transformation/Mirror",
                 .icon = "Kiln/NodeIcons/Mirror", .documentation = "docs/nodes/Mirror.md",
                 .shader = "Hidden/Kiln/Mirror",
                 .summary =
                     "Mirror X keeps the part of the input left of the line at Offset X (0 to 1 across the "
                     "texture) and reflects it onto the right; Flip X turns the input left for right first, "
                     "so that the right part is kept. Mirror Y, Flip Y and Offset Y do the same from the "
                     "bottom.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };

  // Member initialisers run in declaration order once the base class is built, so AddSlot is
  // called for the input before the output.
  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

// The backslashes join these rows into one line before comments are removed, so a // comment
// inside the list would swallow every row after it.
#define KILN_MIRROR_PARAMETERS(ROW)                                                                        \
  ROW(KBoolParameter, mirrorX, MirrorX, true, .text = "Reflects the part left of the line onto the right", \
      .keyword = "MIRROR_X")                                                                               \
  ROW(KBoolParameter, flipX, FlipX, false,                                                                 \
      .text = "Turns the input left for right first, so that the right part is kept", .keyword = "FLIP_X") \
  ROW(KFloatParameter, offsetX, OffsetX, 0.5f,                                                             \
      .text = "Where the vertical mirror line stands, from the left edge (0) to the right (1)",            \
      .range = {0.0f, 1.0f}, .uniform = "_OffsetX")                                                        \
  ROW(KBoolParameter, mirrorY, MirrorY, false, .text = "Reflects the part below the line onto the top",    \
      .keyword = "MIRROR_Y")                                                                               \
  ROW(KBoolParameter, flipY, FlipY, false,                                                                 \
      .text = "Turns the input upside down first, so that the top part is kept", .keyword = "FLIP_Y")      \
  ROW(KFloatParameter, offsetY, OffsetY, 0.5f,                                                             \
      .text = "Where the horizontal mirror line stands, from the bottom edge (0) to the top (1)",          \
      .range = {0.0f, 1.0f}, .uniform = "_OffsetY")
  // With the line at 0.5, a pixel at x = 0.8 lies 0.3 to its right and shows the input from x =
  // 0.2. With Flip X on as well, that spot holds what was at x = 0.8 in the input.
  KILN_PARAMETERS(KShaderNode, KILN_MIRROR_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
