/*
 * Declares a node without inputs that draws a gray ramp by distance between two stored points. The
 * setters and the stored-value visitor work on the same two parameters, which Execute reads afresh
 * on each run. No radius is stored: it follows from the points, so moving either one changes it.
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
  // With centre (0.5, 0.5) and end (1, 0.5) the radius is 0.5, so a pixel at (0.5, 0.75) is 0.25
  // away and gets 0.25 / 0.5 = 0.5.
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
    static inline const int CENTER = Engine::Shader::PropertyToID("_Center");
    static inline const int END_POINT = Engine::Shader::PropertyToID("_EndPoint");
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);

  const KVector2Parameter& CenterPoint() const { return centerPoint; }
  /// Replaces the parameter.
  void SetCenterPoint(const KVector2Parameter& value) { centerPoint = value; }
  const KVector2Parameter& EndPoint() const { return endPoint; }
  /// Replaces the parameter.
  void SetEndPoint(const KVector2Parameter& value) { endPoint = value; }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    // Passed without a range, in line with the setters, which accept points outside the unit
    // square.
    v("centerPoint", centerPoint);
    v("endPoint", endPoint);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KVector2Parameter centerPoint{Engine::Vector2(0.5f, 0.5f)};
  KVector2Parameter endPoint{Engine::Vector2(1.0f, 0.5f)};
};

}  // namespace Quorvel::Kiln
