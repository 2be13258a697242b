/*
 * Describes the linear gradient as a node: its descriptor, the four directions, one gray output
 * and three parameters. Rotation and scale reach the shader together as one matrix, while the mid
 * point has a uniform of its own. A new placement parameter therefore belongs in the matrix, a new
 * shaping one in a uniform.
 */
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// A gray ramp along a fixed direction, repeated a whole number of times across the image.
class KGradientLinearNode : public KShaderNode {
  KILN_NODE_KIND(KGradientLinearNode, .title = "Gradient Linear",
                 .creationMenu = "Shapes & Patterns/Gradient Linear", .icon = "Kiln/NodeIcons/GradientLinear",
                 .documentation = "docs/nodes/GradientLinear.md", .shader = "Hidden/Kiln/GradientLinear",
                 .summary =
                     "A gray ramp from 0 to 1 along a direction turned by Rotation about the bottom-left "
                     "corner, repeated Scale times across the image so that it tiles. Mid Point is where "
                     "the ramp peaks: 1 rises all the way, 0.5 rises and falls back, 0 falls.")

 public:
  /// The ramp's direction: its number is the angle in degrees, counter-clockwise from +x.
  enum class KRotation : int { Degree0 = 0, Degree90 = 90, Degree180 = 180, Degree270 = 270 };
  // A friend defined inside the class is found through its KRotation argument alone, so generic
  // code can list the members without naming this node. Nothing ties the list to the enum: a new
  // direction has to be added to both.
  friend constexpr auto EnumMembers(KRotation) {
    return std::to_array<Engine::EnumMember<KRotation>>({{KRotation::Degree0, "Degree0"},
                                                         {KRotation::Degree90, "Degree90"},
                                                         {KRotation::Degree180, "Degree180"},
                                                         {KRotation::Degree270, "Degree270"}});
  }
  using KRotationParameter = KGenericParameter<KRotation>;

  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    // Looked up once for the program and shared by all nodes of this kind. With Degree90 and scale
    // 2 the matrix takes (u, v) to (2v, -2u), so the first coordinate runs from 0 to 2 up the
    // image: two repeats, rising upwards.
    static inline const int UV_TO_GRADIENT_MATRIX = Engine::Shader::PropertyToID("_UvToGradientMatrix");
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);

// Rotation and scale name no uniform because the matrix carries them. Scale starts at 1, which
// keeps the 1 / scale in that matrix finite.
#define KILN_GRADIENT_LINEAR_PARAMETERS(ROW)                                                                \
  ROW(KRotationParameter, rotation, Rotation, KRotation::Degree0,                                           \
      .text = "The direction the ramp rises in, turned counter-clockwise from rightwards")                  \
  ROW(KIntParameter, scale, Scale, 1, .text = "Times the ramp repeats across the image",                    \
      .range = KAtLeast(1))                                                                                 \
  ROW(KFloatParameter, midPoint, MidPoint, 1.0f,                                                            \
      .text =                                                                                               \
          "Where along each repeat the ramp peaks: 1 rises all the way, 0.5 rises and falls back, 0 falls", \
      .range = {0.0f, 1.0f}, .uniform = "_MidPoint")
  KILN_PARAMETERS(KAbstractTextureNode, KILN_GRADIENT_LINEAR_PARAMETERS)

  /// The matrix bound to "_UvToGradientMatrix": the inverse of rotating by the rotation and then
  /// scaling x and y by 1 / scale, about the origin of texture coordinates.
  Engine::Matrix4x4 UvToGradientMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
