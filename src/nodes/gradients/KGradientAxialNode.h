/*
 * Declares a generator node with no input slots that shades each pixel by how far along a line it
 * lies. The two points are folded into a single matrix, whose x result is the position on the
 * ramp, while the mirroring is switched by a shader keyword and leaves the matrix alone.
 */
#pragma once

#include <memory>
#include <string_view>

#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// A gray ramp along the line from a start point to an end point, optionally mirrored.
class KGradientAxialNode : public KShaderNode {
  KILN_NODE_KIND(KGradientAxialNode, .title = "Gradient Axial",
                 .creationMenu = "Shapes & Patterns/Gradient Axial", .icon = "Kiln/NodeIcons/GradientAxial",
                 .documentation = "docs/nodes/GradientAxial.md", .shader = "Hidden/Kiln/GradientAxial",
                 .summary =
                     "A gray ramp along the line from Start Point (0) to End Point (1), constant across "
                     "it and held at 0 and 1 beyond its ends; Reflected mirrors it about the start point. "
                     "Points are in the unit square of the image, (0, 0) at the bottom-left.")

 public:
  struct KConst {
    // Taken from the descriptor, so KILN_NODE_KIND has to stay above this struct.
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int UV_TO_LINE_MATRIX = Engine::Shader::PropertyToID("_UvToLineMatrix");
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);

// With these defaults the direction is (1, 1) and its squared length 2, so a point (u, v) lands at
// x = (u + v) / 2: the middle of the image gets 0.5, and so do the corners (1, 0) and (0, 1). A
// point at x = -0.3 is held at 0, or gives 0.3 when reflected.
#define KILN_GRADIENT_AXIAL_PARAMETERS(ROW)                                                     \
  ROW(KVector2Parameter, startPoint, StartPoint, Engine::Vector2(0, 0),                         \
      .text = "Where the ramp is 0, in the image's unit square with (0, 0) at the bottom-left") \
  ROW(KVector2Parameter, endPoint, EndPoint, Engine::Vector2(1, 1),                             \
      .text = "Where the ramp reaches 1, in the image's unit square")                           \
  ROW(KBoolParameter, reflected, Reflected, false,                                              \
      .text = "Mirrors the ramp about the start point, so that it rises on both sides of it",   \
      .keyword = "REFLECTED")
  KILN_PARAMETERS(KAbstractTextureNode, KILN_GRADIENT_AXIAL_PARAMETERS)

  /// The matrix bound to "_UvToLineMatrix": the start point maps to (0, 0), the end point to (1, 0).
  /// Points closer than 0.00001 map every point to (0, 0).
  Engine::Matrix4x4 UvToLineMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
