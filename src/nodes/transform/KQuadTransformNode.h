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
    static inline const int CULL = Engine::Shader::PropertyToID("_Cull");
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  const std::vector<KVector2Parameter>& Quad() const { return quad; }
  /// Replaces the points. Throws `ArgumentException` "The quad must have exact 4 points" for any
  /// other number of points, leaving the node's points as they were.
  void SetQuad(const std::vector<KVector2Parameter>& value);
  const KColorParameter& BackgroundColor() const { return backgroundColor; }
  /// Replaces the parameter.
  void SetBackgroundColor(const KColorParameter& value) { backgroundColor = value; }
  const KCullModeParameter& CullMode() const { return cullMode; }
  /// Replaces the parameter.
  void SetCullMode(const KCullModeParameter& value) { cullMode = value; }
  const KBoolParameter& FlipOrder() const { return flipOrder; }
  /// Replaces the parameter.
  void SetFlipOrder(const KBoolParameter& value) { flipOrder = value; }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    v("quad", quad, &KQuadTransformNode::SetQuad);
    v("backgroundColor", backgroundColor);
    v("cullMode", cullMode);
    v("flipOrder", flipOrder);
  }

 protected:
  /// Throws `InvalidOperationException` before drawing anything when a stored quad has fewer than
  /// four points; of more, the first four are drawn.
  void Execute(KGraphContext context) override;

 private:
  std::vector<KVector2Parameter> quad{KVector2Parameter({0, 0}), KVector2Parameter({0, 1}),
                                      KVector2Parameter({1, 1}), KVector2Parameter({1, 0})};
  KColorParameter backgroundColor{Engine::Color::Black()};
  KCullModeParameter cullMode{Engine::CullMode::Off};
  KBoolParameter flipOrder{false};
};

}  // namespace Quorvel::Kiln
