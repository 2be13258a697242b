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
  friend constexpr auto EnumMembers(KRotation) {
    return std::to_array<Engine::EnumMember<KRotation>>({{KRotation::Degree0, "Degree0"},
                                                         {KRotation::Degree90, "Degree90"},
                                                         {KRotation::Degree180, "Degree180"},
                                                         {KRotation::Degree270, "Degree270"}});
  }
  /// Holds a `KRotation`.
  class KRotationParameter final : public KGenericParameter<KRotation> {
   public:
    using KGenericParameter::KGenericParameter;
  };

  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int UV_TO_GRADIENT_MATRIX = Engine::Shader::PropertyToID("_UvToGradientMatrix");
    static inline const int MID_POINT = Engine::Shader::PropertyToID("_MidPoint");
    static constexpr int PASS = 0;
  };
  static constexpr KRange<int> kScaleRange = KRange<int>::AtLeast(1);
  static constexpr KRange<float> kMidPointRange{0.0f, 1.0f};

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);

  const KRotationParameter& Rotation() const { return rotation; }
  /// Replaces the parameter.
  void SetRotation(const KRotationParameter& value) { rotation = value; }
  const KIntParameter& Scale() const { return scale; }
  /// Copies the value, at least 1.
  void SetScale(const KIntParameter& value) { scale.value = kScaleRange.Clamp(value.value); }
  const KFloatParameter& MidPoint() const { return midPoint; }
  /// Copies the value, clamped to [0, 1].
  void SetMidPoint(const KFloatParameter& value) { midPoint.value = kMidPointRange.Clamp(value.value); }

  /// The matrix bound to "_UvToGradientMatrix": the inverse of rotating by the rotation and then
  /// scaling x and y by 1 / scale, about the origin of texture coordinates.
  Engine::Matrix4x4 UvToGradientMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    v("rotation", rotation);
    v("scale", scale, kScaleRange);
    v("midPoint", midPoint, kMidPointRange);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KRotationParameter rotation{KRotation::Degree0};
  KIntParameter scale{1};
  KFloatParameter midPoint{1.0f};
};

}  // namespace Quorvel::Kiln
