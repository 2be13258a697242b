/*
 * Describes the radial gradient as a node: its descriptor, one gray output and the two points that
 * place the ramp. Both points go to the shader as uniforms of their own, so running the node needs
 * no values derived on the way.
 */
#pragma once

#include <memory>
#include <string_view>

#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// A gray ramp outward from a centre.
class KGradientRadialNode : public KShaderNode {
  KILN_NODE_KIND(KGradientRadialNode, .title = "Gradient Radial",
                 .creationMenu = "Shapes & Patterns/Gradient Radial", .icon = "Kiln/NodeIcons/GradientRadial",
                 .documentation = "docs/nodes/GradientRadial.md", .shader = "Hidden/Kiln/GradientRadial",
                 .summary =
                     "A gray ramp by distance from Center Point: 0 at the centre, 1 on the circle through "
                     "End Point and beyond it. Points are in the unit square of the image, (0, 0) at the "
                     "bottom-left.")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);

// The distance between the two points is the radius. The defaults (0.5, 0.5) and (1, 0.5) give
// 0.5, a circle that touches the middle of each image edge; the corners, about 0.71 from the
// centre, lie beyond it and are 1.
#define KILN_GRADIENT_RADIAL_PARAMETERS(ROW)                                                    \
  ROW(KVector2Parameter, centerPoint, CenterPoint, Engine::Vector2(0.5f, 0.5f),                 \
      .text = "Where the ramp is 0, in the image's unit square with (0, 0) at the bottom-left", \
      .uniform = "_Center")                                                                     \
  ROW(KVector2Parameter, endPoint, EndPoint, Engine::Vector2(1.0f, 0.5f),                       \
      .text = "A point of the circle on which the ramp reaches 1, in the image's unit square",  \
      .uniform = "_EndPoint")
  KILN_PARAMETERS(KAbstractTextureNode, KILN_GRADIENT_RADIAL_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
