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
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int UV_TO_LINE_MATRIX = Engine::Shader::PropertyToID("_UvToLineMatrix");
    static constexpr std::string_view REFLECTED = "REFLECTED";
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);

  const KVector2Parameter& StartPoint() const { return startPoint; }
  /// Replaces the parameter.
  void SetStartPoint(const KVector2Parameter& value) { startPoint = value; }
  const KVector2Parameter& EndPoint() const { return endPoint; }
  /// Replaces the parameter.
  void SetEndPoint(const KVector2Parameter& value) { endPoint = value; }
  const KBoolParameter& Reflected() const { return reflected; }
  /// Replaces the parameter.
  void SetReflected(const KBoolParameter& value) { reflected = value; }

  /// The matrix bound to "_UvToLineMatrix": the start point maps to (0, 0), the end point to (1, 0).
  /// Points closer than 0.00001 map every point to (0, 0).
  Engine::Matrix4x4 UvToLineMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    v("startPoint", startPoint);
    v("endPoint", endPoint);
    v("reflected", reflected);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KVector2Parameter startPoint{Engine::Vector2(0, 0)};
  KVector2Parameter endPoint{Engine::Vector2(1, 1)};
  KBoolParameter reflected{false};
};

}  // namespace Quorvel::Kiln
