/*
 * Describes a node with an RGBA colour input, a gray alpha input and one RGBA output. It adds no
 * parameters, so Execute has only the two textures to bind before it draws.
 */
#pragma once

#include <memory>
#include <string_view>

#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Joins a colour and a gray alpha into one RGBA texture.
class KAlphaMergeNode : public KShaderNode {
  KILN_NODE_KIND(KAlphaMergeNode, .title = "Alpha Merge", .creationMenu = "Basic/Alpha Merge",
                 .icon = "Kiln/NodeIcons/AlphaMerge", .documentation = "docs/nodes/AlphaMerge.md",
                 .shader = "Hidden/Kiln/AlphaMerge",
                 .summary =
                     "Takes the colour from RGB and the alpha from the value of A (opaque while A is "
                     "unconnected).")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    // The ids are looked up once, when the program's statics are initialised, so a draw needs no
    // lookup by name.
    static inline const int RGB_TEX = Engine::Shader::PropertyToID("_RgbTex");
    static inline const int ALPHA_TEX = Engine::Shader::PropertyToID("_AlphaTex");
    static constexpr int PASS = 0;
    static constexpr std::string_view RRR = "RRR";
  };

  const std::shared_ptr<KSlot> rgbSlot = AddSlot("RGB", KSlotType::Input, KSlotDataType::RGBA, 0);
  // Gray, so a single value per pixel becomes the alpha: 0.25 here gives an output alpha of 0.25.
  const std::shared_ptr<KSlot> alphaSlot = AddSlot("A", KSlotType::Input, KSlotDataType::Gray, 1);
  const std::shared_ptr<KSlot> rgbaSlot = AddSlot("RGBA", KSlotType::Output, KSlotDataType::RGBA, 2);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return rgbaSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
