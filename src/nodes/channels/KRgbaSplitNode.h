/*
 * Describes a node with one RGBA input and four gray outputs. Each output has its own shader pass,
 * and the passes share one binding of the input.
 */
#pragma once

#include <memory>
#include <string_view>

#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Separates the four channels of an RGBA texture into gray textures.
class KRgbaSplitNode : public KShaderNode {
  KILN_NODE_KIND(
      KRgbaSplitNode, .title = "RGBA Split", .creationMenu = "Basic/RGBA Split",
      .icon = "Kiln/NodeIcons/RGBASplit", .documentation = "docs/nodes/RGBASplit.md",
      .shader = "Hidden/Kiln/RGBASplit",
      .summary = "Writes the input's red, green, blue and alpha to the gray outputs R, G, B and A.")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    // Numbered in channel order from 0. They must agree with the shader's passes, since the draw
    // selects a channel by this number alone.
    static constexpr int PASS_R = 0;
    static constexpr int PASS_G = 1;
    static constexpr int PASS_B = 2;
    static constexpr int PASS_A = 3;
    static constexpr std::string_view RRR = "RRR";
  };

  const std::shared_ptr<KSlot> rgbaSlot = AddSlot("RGBA", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> redSlot = AddSlot("R", KSlotType::Output, KSlotDataType::Gray, 1);
  const std::shared_ptr<KSlot> greenSlot = AddSlot("G", KSlotType::Output, KSlotDataType::Gray, 2);
  const std::shared_ptr<KSlot> blueSlot = AddSlot("B", KSlotType::Output, KSlotDataType::Gray, 3);
  const std::shared_ptr<KSlot> alphaSlot = AddSlot("A", KSlotType::Output, KSlotDataType::Gray, 4);

  // With four equal outputs one has to stand for the node, and it is red; the others are reached
  // through their own slots.
  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return redSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
