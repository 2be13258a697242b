/*
 * Declares a node that draws one of ten height shapes into a gray output, with the choice of shape
 * made by choosing a shader pass. The stored KShape is checked to be a known member and then cast
 * straight to the pass index. Scale does not reach the shader as a number but through
 * UvToShapeMatrix, which moves the image centre to the origin. Inner Size is uploaded whatever the
 * shape is.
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
  enum class KShape : int {
    // The numbers are spelled out because they are pass indices: renumbering or reordering them
    // without the shader would draw a different shape under the same name.
    Square = 0,
    Disc = 1,
    Hemisphere = 2,
    Cone = 3,
    Paraboloid = 4,
    Bell = 5,
    Thorn = 6,
    Pyramid = 7,
    // Uses Inner Size: at 0.5 the flat top is half as wide as the square.
    Brick = 8,
    // Uses Inner Size: at 0.5 the hole reaches half of the ring's radius.
    Torus = 9,
  };
  // Being a friend defined inside the class, this is found by argument-dependent lookup on a
  // KShape value. The array's length follows from the list, so the compiler will not notice an
  // enumerator that was left out; a new shape needs an entry here as well as a pass.
  friend constexpr auto EnumMembers(KShape) {
    return std::to_array<Engine::EnumMember<KShape>>({{KShape::Square, "Square"},
                                                      {KShape::Disc, "Disc"},
                                                      {KShape::Hemisphere, "Hemisphere"},
                                                      {KShape::Cone, "Cone"},
                                                      {KShape::Paraboloid, "Paraboloid"},
                                                      {KShape::Bell, "Bell"},
                                                      {KShape::Thorn, "Thorn"},
                                                      {KShape::Pyramid, "Pyramid"},
                                                      {KShape::Brick, "Brick"},
                                                      {KShape::Torus, "Torus"}});
  }
  /// Holds a `KShape`.
  class KShapeParameter final : public KGenericParameter<KShape> {
   public:
    using KGenericParameter::KGenericParameter;
  };

  // Has no PASS constant, unlike the single-pass nodes, since the shape supplies the index.
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int UV_TO_SHAPE_MATRIX = Engine::Shader::PropertyToID("_UvToShapeMatrix");
    static inline const int INNER_SIZE = Engine::Shader::PropertyToID("_InnerSize");
  };
  // The scale is a divisor in UvToShapeMatrix, so it must stay above zero; at this bound the
  // factor is 1 / 0.001 = 1000.
  static constexpr KRange<float> kScaleRange = KRange<float>::AtLeast(0.001f);

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);

  const KShapeParameter& Shape() const { return shape; }
  /// Replaces the parameter.
  void SetShape(const KShapeParameter& value) { shape = value; }
  const KVector2Parameter& Scale() const { return scale; }
  /// Copies the value, each component at least 0.001.
  void SetScale(const KVector2Parameter& value) {
    scale.value = {kScaleRange.Clamp(value.value.x), kScaleRange.Clamp(value.value.y)};
  }
  const KFloatParameter& InnerSize() const { return innerSize; }
  /// Replaces the parameter.
  void SetInnerSize(const KFloatParameter& value) { innerSize = value; }

  /// The matrix bound to "_UvToShapeMatrix": (u, v) to ((u - 0.5) / scale.x, (v - 0.5) / scale.y),
  /// each scale taken as at least 0.001.
  Engine::Matrix4x4 UvToShapeMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    v("shape", shape);
    // One range serves both components of the vector, as in SetScale.
    v("scale", scale, kScaleRange);
    v("innerSize", innerSize);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KShapeParameter shape{KShape::Square};
  // Fills the image. With (0.5, 1) instead, u = 0.25 and u = 0.75 map to -0.5 and 0.5, so the
  // shape takes up the middle half of the width.
  KVector2Parameter scale{Engine::Vector2(1, 1)};
  KFloatParameter innerSize{0.5f};
};

}  // namespace Quorvel::Kiln
