/*
 * Describes a source node that needs no input: it has one output slot and one colour, and a shader
 * pass fills the output. The parameter row ties the colour to the "_Color" uniform, so Execute
 * never reads it directly.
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
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot =
      AddSlot("Output Color", KSlotType::Output, KSlotDataType::RGBA, 0);

// ROW is itself a macro, applied to each entry, so a parameter added here needs no separate member
// declaration. The default is white.
#define KILN_SOLID_COLOR_PARAMETERS(ROW)                                         \
  ROW(KColorParameter, color, Color, Engine::Color::White(),                     \
      .text = "The colour, alpha included, of every pixel", .uniform = "_Color", \
      .example = Engine::Color(0.9f, 0.45f, 0.1f, 1.0f))
  KILN_PARAMETERS(KAbstractTextureNode, KILN_SOLID_COLOR_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
