#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Maps its whole input onto a four-cornered shape of the output, over a background colour.
class KQuadTransformNode : public KShaderNode {
  KILN_NODE_KIND(KQuadTransformNode, .title = "Quad Transform",
                 .creationMenu = "Transformation/Quad Transform", .icon = "Kiln/NodeIcons/QuadTransform",
                 .documentation = "docs/nodes/QuadTransform.md", .shader = "Hidden/Kiln/QuadTransform",
                 .summary =
                     "Maps the whole input onto the four points of Quad (0 to 1 across the output, from "
                     "its bottom-left): the input's bottom-left, top-left, top-right and bottom-right "
                     "corners land on them in turn, over Background Color. The shape is drawn as two "
                     "triangles split along the first and third point.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    /// A render state the shader's `#cull` reads rather than a uniform, so the kind sets it itself.
    static inline const int CULL = Engine::Shader::PropertyToID("_Cull");
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  /// Refuses a list of other than 4 points by throwing `ArgumentException` "The quad must have
  /// exact 4 points", which leaves the node's points as they were.
  static void RequireFourPoints(const KAbstractTextureNode& node, std::vector<KVector2Parameter>& points);

#define KILN_QUAD_TRANSFORM_PARAMETERS(ROW)                                                           \
  ROW(std::vector<KVector2Parameter>, quad, Quad,                                                     \
      (std::vector{KVector2Parameter({0, 0}), KVector2Parameter({0, 1}), KVector2Parameter({1, 1}),   \
                   KVector2Parameter({1, 0})}),                                                       \
      .text =                                                                                         \
          "Where the input's bottom-left, top-left, top-right and bottom-right corners land, 0 to 1 " \
          "across the output from its bottom-left",                                                   \
      .adjust = &KQuadTransformNode::RequireFourPoints,                                               \
      .example = (std::vector{KVector2Parameter({0.1f, 0.05f}), KVector2Parameter({0.3f, 0.9f}),      \
                              KVector2Parameter({0.75f, 0.8f}), KVector2Parameter({0.95f, 0.15f})}))  \
  ROW(KColorParameter, backgroundColor, BackgroundColor, Engine::Color::Black(),                      \
      .text = "Colour of the output outside the shape")                                               \
  ROW(KCullModeParameter, cullMode, CullMode, Engine::CullMode::Off,                                  \
      .text =                                                                                         \
          "Leaves out triangles by their winding: Front those whose points run clockwise, Back "      \
          "counter-clockwise, Off none")                                                              \
  ROW(KBoolParameter, flipOrder, FlipOrder, false,                                                    \
      .text = "Draws the triangle on the first three points last, so that it shows where the two overlap")
  KILN_PARAMETERS(KShaderNode, KILN_QUAD_TRANSFORM_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  /// Throws `InvalidOperationException` before drawing anything when a stored quad has fewer than
  /// four points; of more, the first four are drawn.
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
