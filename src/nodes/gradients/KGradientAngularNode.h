/*
 * Declares a generator node with no input slots, whose gray output depends only on two points. The
 * points are reduced to one matrix that moves the centre to the origin and turns the start
 * direction onto +x, so that the angle of a mapped point is its place on the ramp.
 */
#pragma once

#include <memory>
#include <string_view>

#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// A gray ramp around a centre.
class KGradientAngularNode : public KShaderNode {
  KILN_NODE_KIND(KGradientAngularNode, .title = "Gradient Angular",
                 .creationMenu = "Shapes & Patterns/Gradient Angular",
                 .icon = "Kiln/NodeIcons/GradientAngular", .documentation = "docs/nodes/GradientAngular.md",
                 .shader = "Hidden/Kiln/GradientAngular",
                 .summary =
                     "A gray ramp by angle around Center Point: 0 in the direction of End Point, rising "
                     "counter-clockwise to 1 after a full turn. Points are in the unit square of the "
                     "image, (0, 0) at the bottom-left.")

 public:
  struct KConst {
    // Taken from the descriptor, so KILN_NODE_KIND has to stay above this struct.
    static constexpr std::string_view SHADER = kDescriptor.shader;
    // Looked up once and shared by all instances, not on each draw.
    static inline const int TRANSFORM_MATRIX = Engine::Shader::PropertyToID("_TransformMatrix");
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);

// With these defaults the ramp starts to the right of the image's middle, and the end point maps
// to (0.5, 0). A point straight above the centre is a quarter turn on, so it gets 0.25. Only the
// direction of the end point matters to the ramp, not its distance.
#define KILN_GRADIENT_ANGULAR_PARAMETERS(ROW)                                                               \
  ROW(KVector2Parameter, centerPoint, CenterPoint, Engine::Vector2(0.5f, 0.5f),                             \
      .text = "The point the ramp turns around, in the image's unit square with (0, 0) at the bottom-left") \
  ROW(KVector2Parameter, endPoint, EndPoint, Engine::Vector2(1.0f, 0.5f),                                   \
      .text =                                                                                               \
          "Gives the direction from the centre where the ramp starts at 0, to come back to it at 1 "        \
          "after a full counter-clockwise turn")
  KILN_PARAMETERS(KAbstractTextureNode, KILN_GRADIENT_ANGULAR_PARAMETERS)

  /// The matrix bound to "_TransformMatrix": the centre maps to the origin and the end point onto
  /// +x at its distance. Points closer than 0.00001 keep +x as the start direction.
  Engine::Matrix4x4 TransformMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
