/*
 * Declares a source node that draws one of several height shapes into a gray output. The chosen
 * shape selects the shader pass, the scale becomes a matrix from image to shape coordinates, and
 * the inner size goes to the shader as a uniform. Execute sets the matrix on the material before
 * it draws, and checks the stored shape before using it as a pass number.
 */
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// One of ten height shapes, centred on the image.
class KShapeNode : public KShaderNode {
  KILN_NODE_KIND(KShapeNode, .title = "Shape", .creationMenu = "Shapes & Patterns/Shape",
                 .icon = "Kiln/NodeIcons/Shape", .documentation = "docs/nodes/Shape.md",
                 .shader = "Hidden/Kiln/Shape",
                 .summary =
                     "A height shape in [0, 1] centred on the image, filling it at Scale (1, 1) and "
                     "stretched by Scale: Square, Disc, Hemisphere, Cone, Paraboloid, Bell, Thorn, "
                     "Pyramid, Brick (a bevelled square whose flat top is Inner Size wide) or Torus (a "
                     "ring whose hole is Inner Size of its radius); the other shapes ignore Inner Size.")

 public:
  /// The shapes; each number is also the shader pass that draws it.
#define KILN_SHAPE_MEMBERS(M) \
  M(Square), M(Disc), M(Hemisphere), M(Cone), M(Paraboloid), M(Bell), M(Thorn), M(Pyramid), M(Brick), M(Torus)
  // The order of the members is tied to the order of the shader's passes: moving or inserting one
  // here without the same change in the shader makes the later shapes draw with the wrong pass.
  KILN_NESTED_ENUM(KShape, KILN_SHAPE_MEMBERS)
  using KShapeParameter = KGenericParameter<KShape>;

  // Holds no PASS, unlike the other pattern nodes, because Execute takes the pass from the shape
  // parameter.
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int UV_TO_SHAPE_MATRIX = Engine::Shader::PropertyToID("_UvToShapeMatrix");
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);

// Scale has no uniform because UvToShapeMatrix carries it: at 0.8, u = 0.9 maps to (0.9 - 0.5) /
// 0.8 = 0.5, the shape's right edge, and u = 0.1 to -0.5, its left. Its lower bound of 0.001 also
// keeps that division away from zero.
#define KILN_SHAPE_PARAMETERS(ROW)                                                                      \
  ROW(KShapeParameter, shape, Shape, KShape::Square,                                                    \
      .text =                                                                                           \
          "The shape drawn: Square and Disc are flat, Hemisphere to Pyramid fall from 1 at the centre " \
          "to 0 at the edge, Brick is bevelled and Torus is a ring",                                    \
      .example = KShape::Torus)                                                                         \
  ROW(KVector2Parameter, scale, Scale, Engine::Vector2(1, 1),                                           \
      .text = "Width and height of the shape as parts of the image's; (1, 1) fills the image",          \
      .range = KAtLeast(0.001f), .example = Engine::Vector2(0.8f, 0.8f))                                \
  ROW(KFloatParameter, innerSize, InnerSize, 0.5f,                                                      \
      .text =                                                                                           \
          "Brick: its flat top, as a part of its width; Torus: its hole, as a part of its radius; "     \
          "from 0 to 1, ignored by the other shapes",                                                   \
      .uniform = "_InnerSize")
  // The expansion uses KShapeParameter, so the alias must be declared above it. It also gives
  // ScaleRow, whose range UvToShapeMatrix clamps with.
  KILN_PARAMETERS(KAbstractTextureNode, KILN_SHAPE_PARAMETERS)

  /// The matrix bound to "_UvToShapeMatrix": (u, v) to ((u - 0.5) / scale.x, (v - 0.5) / scale.y),
  /// each scale taken as at least 0.001.
  Engine::Matrix4x4 UvToShapeMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
