/*
 * Describes a node with one RGBA input and two outputs, colour and gray alpha, each written by its
 * own shader pass.
 */
#pragma once

#include <memory>
#include <string_view>

#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Separates the colour and the alpha of an RGBA texture.
class KAlphaSplitNode : public KShaderNode {
  KILN_NODE_KIND(KAlphaSplitNode, .title = "Alpha Split", .creationMenu = "Basic/Alpha Split",
                 .icon = "Kiln/NodeIcons/AlphaSplit", .documentation = "docs/nodes/AlphaSplit.md",
                 .shader = "Hidden/Kiln/AlphaSplit",
                 .summary = "Writes the input's colour, made opaque, to RGB and its alpha to the gray A.")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    // These numbers must match the shader's passes; swapped, the alpha would be drawn into the
    // colour output.
    static constexpr int PASS_RGB = 0;
    static constexpr int PASS_A = 1;
    static constexpr std::string_view RRR = "RRR";
  };

  const std::shared_ptr<KSlot> rgbaSlot = AddSlot("RGBA", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> rgbSlot = AddSlot("RGB", KSlotType::Output, KSlotDataType::RGBA, 1);
  const std::shared_ptr<KSlot> alphaSlot = AddSlot("A", KSlotType::Output, KSlotDataType::Gray, 2);

  // Code that asks only for the main output gets the colour; the alpha has to be fetched through
  // alphaSlot.
  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return rgbSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
