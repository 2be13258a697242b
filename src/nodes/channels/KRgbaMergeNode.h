/*
 * Describes a node with four gray inputs and one RGBA output. It adds no parameters: each input
 * has its own texture property, and a single shader pass reads them together.
 */
#pragma once

#include <memory>
#include <string_view>

#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Joins four gray textures into the channels of one RGBA texture.
class KRgbaMergeNode : public KShaderNode {
  KILN_NODE_KIND(KRgbaMergeNode, .title = "RGBA Merge", .creationMenu = "Basic/RGBA Merge",
                 .icon = "Kiln/NodeIcons/RGBAMerge", .documentation = "docs/nodes/RGBAMerge.md",
                 .shader = "Hidden/Kiln/RGBAMerge",
                 .summary =
                     "Makes red, green, blue and alpha from the values of the gray inputs R, G, B and "
                     "A. Unconnected colour channels are 0, an unconnected A is 1.")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    // The four ids must differ because the textures are bound at the same time; if two shared a
    // property, the later binding would replace the earlier one.
    static inline const int RED_TEX = Engine::Shader::PropertyToID("_RedTex");
    static inline const int GREEN_TEX = Engine::Shader::PropertyToID("_GreenTex");
    static inline const int BLUE_TEX = Engine::Shader::PropertyToID("_BlueTex");
    static inline const int ALPHA_TEX = Engine::Shader::PropertyToID("_AlphaTex");
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> redSlot = AddSlot("R", KSlotType::Input, KSlotDataType::Gray, 0);
  const std::shared_ptr<KSlot> greenSlot = AddSlot("G", KSlotType::Input, KSlotDataType::Gray, 1);
  const std::shared_ptr<KSlot> blueSlot = AddSlot("B", KSlotType::Input, KSlotDataType::Gray, 2);
  // The one input that counts as 1 when unconnected: with only R connected, at 0.5, the output is
  // (0.5, 0, 0, 1) and so stays opaque.
  const std::shared_ptr<KSlot> alphaSlot = AddSlot("A", KSlotType::Input, KSlotDataType::Gray, 3);
  const std::shared_ptr<KSlot> rgbaSlot = AddSlot("RGBA", KSlotType::Output, KSlotDataType::RGBA, 4);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return rgbaSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
