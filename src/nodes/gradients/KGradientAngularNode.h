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
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int TRANSFORM_MATRIX = Engine::Shader::PropertyToID("_TransformMatrix");
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);

  const KVector2Parameter& CenterPoint() const { return centerPoint; }
  /// Replaces the parameter.
  void SetCenterPoint(const KVector2Parameter& value) { centerPoint = value; }
  const KVector2Parameter& EndPoint() const { return endPoint; }
  /// Replaces the parameter.
  void SetEndPoint(const KVector2Parameter& value) { endPoint = value; }

  /// The matrix bound to "_TransformMatrix": the centre maps to the origin and the end point onto
  /// +x at its distance. Points closer than 0.00001 keep +x as the start direction.
  Engine::Matrix4x4 TransformMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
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
