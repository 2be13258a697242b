/*
 * Declares a source node that draws a brick wall as a one-channel height. It has no input slot, so
 * its parameters decide the pattern. The two sizes go to the shader as uniforms of their own,
 * while the tiling travels inside the matrix that UvToCellMatrix builds and Execute sets before it
 * draws.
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
    // PropertyToID is called once, when static variables are initialised, and each draw reuses the
    // number. The string must match the matrix's name in the shader.
    static inline const int UV_TO_CELL_MATRIX = Engine::Shader::PropertyToID("_UvToCellMatrix");
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);

// Tiling has no uniform here because UvToCellMatrix carries it. The gap is measured in brick
// heights, so it shrinks as the tiling grows: with tiling 2 there are four rows, each 0.25 of the
// image high, and a gap of 0.1 is 0.025 of the image.
#define KILN_BRICK_PARAMETERS(ROW)                                                                      \
  ROW(KIntParameter, tiling, Tiling, 2, .text = "Bricks across the image; twice as many rows go up it", \
      .range = KAtLeast(1))                                                                             \
  ROW(KFloatParameter, gapSize, GapSize, 0.1f,                                                          \
      .text = "Width of the mortar between bricks, in brick heights: 0 none, 1 mortar only",            \
      .range = {0.0f, 1.0f}, .uniform = "_GapSize")                                                     \
  ROW(KFloatParameter, innerSize, InnerSize, 1.0f,                                                      \
      .text =                                                                                           \
          "Part of each brick that is flat on top, the rest bevelling down to the mortar: "             \
          "1 sharp edges, 0 a ridge",                                                                   \
      .range = {0.0f, 1.0f}, .uniform = "_InnerSize", .example = 0.6f)
  KILN_PARAMETERS(KAbstractTextureNode, KILN_BRICK_PARAMETERS)

  /// The matrix bound to "_UvToCellMatrix": diag(T, 2T, T, 1) for tiling T.
  Engine::Matrix4x4 UvToCellMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
