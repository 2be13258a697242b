/*
 * Declares a node without inputs whose only own setting is one colour, white by default. Execute
 * hands that colour to the shader, and VisitStored exposes it next to the base class's stored
 * fields.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Fills its output with one stored colour.
class KSolidColorNode : public KShaderNode {
  KILN_NODE_KIND(KSolidColorNode, .title = "Solid Color", .creationMenu = "Basic/Solid Color",
                 .icon = "Kiln/NodeIcons/SolidColor", .documentation = "docs/nodes/SolidColor.md",
                 .shader = "Hidden/Kiln/SolidColor", .summary = "Fills its output with one colour.")

 public:
  struct KConst {
    static constexpr std::string_view SHADER_NAME = kDescriptor.shader;
    static inline const int COLOR = Engine::Shader::PropertyToID("_Color");
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot =
      AddSlot("Output Color", KSlotType::Output, KSlotDataType::RGBA, 0);

  // The mutable overload lets a caller edit the colour in place, without going through SetColor.
  KColorParameter& Color() { return color; }
  const KColorParameter& Color() const { return color; }
  /// Replaces the parameter.
  void SetColor(const KColorParameter& value) { color = value; }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  // The base fields are visited before the colour, so a visitor that depends on order sees them
  // first.
  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    v("color", color);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KColorParameter color{Engine::Color::White()};
};

}  // namespace Quorvel::Kiln
