/*
 * Declares a source node that fills its output with squares of two colours. It has no input slot:
 * the scale and both colours reach the shader as the uniforms named in the parameter table, and
 * Execute draws with the material that PrepareMaterial returns.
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
    static constexpr int PASS = 0;
  };

  // The slot is RGBA, not Gray as in the brick and shape nodes, because both colours are free to
  // choose.
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 0);

// Scale counts pairs, so a side has 2 * scale squares: scale 3 gives 6, each a sixth of the image
// wide. The count is always even, so squares at opposite edges differ in colour and the
// alternation carries on across the seam when the image is repeated.
#define KILN_CHECKERBOARD_PARAMETERS(ROW)                                                                  \
  ROW(KIntParameter, scale, Scale, 2,                                                                      \
      .text = "Pairs of squares across the image and up it; 2 gives 4 x 4 squares", .range = KAtLeast(1),  \
      .uniform = "_Scale")                                                                                 \
  ROW(KColorParameter, color0, Color0, Engine::Color::White(),                                             \
      .text = "Colour of the bottom-left square and of every other square from it", .uniform = "_Color0")  \
  ROW(KColorParameter, color1, Color1, Engine::Color::Black(), .text = "Colour of the squares in between", \
      .uniform = "_Color1")
  KILN_PARAMETERS(KAbstractTextureNode, KILN_CHECKERBOARD_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
