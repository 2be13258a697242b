/*
 * Declares a shader node that takes an image and a vector map and gives out the image with its
 * lookups pushed aside. The descriptor names the shader, KConst holds the ids under which Execute
 * puts the inputs on the material, and the parameter row ties the intensity to its uniform.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Displaces the lookup of its main texture by a vector map.
class KWarpNode : public KShaderNode {
  KILN_NODE_KIND(KWarpNode, .title = "Warp", .creationMenu = "Effects/Warp", .icon = "Kiln/NodeIcons/Warp",
                 .documentation = "docs/nodes/Warp.md", .shader = "Hidden/Kiln/Warp",
                 .summary =
                     "Moves every pixel of Main Texture by Vector Map: its red and green less 0.5, times "
                     "Intensity, is how far to look aside, in texture widths and heights (at Intensity 1 up "
                     "to half the texture; 0.5 gray moves nothing). The lookup wraps across the edges, so "
                     "tileable inputs stay tileable.")

 public:
  struct KConst {
    // Read out of the descriptor so that the name is spelled once, in KILN_NODE_KIND, which
    // therefore has to stand above this struct.
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static inline const int VECTOR_MAP = Engine::Shader::PropertyToID("_VectorMap");
    /// A float property here, not a keyword: 1 when Main Texture comes from a Gray output.
    static inline const int RRR = Engine::Shader::PropertyToID("_RRR");
    static constexpr int PASS = 0;
  };

  // Members are initialised in the order they are declared, so reordering these three also changes
  // the order in which AddSlot runs.
  const std::shared_ptr<KSlot> mainTextureSlot =
      AddSlot("Main Texture", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> vectorMapSlot =
      AddSlot("Vector Map", KSlotType::Input, KSlotDataType::RGBA, 1);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 2);

// By the summary's formula, a red of 1 at intensity 0.2 looks (1 - 0.5) * 0.2 = 0.1 of a width
// aside.
#define KILN_WARP_PARAMETERS(ROW)                                                                 \
  ROW(KFloatParameter, intensity, Intensity, 0.0f,                                                \
      .text = "How far the Vector Map moves each lookup: 0 not at all, 1 up to half the texture", \
      .range = {0.0f, 1.0f}, .uniform = "_Intensity", .example = 0.2f)
  KILN_PARAMETERS(KShaderNode, KILN_WARP_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
