#pragma once

#include <memory>
#include <string_view>

#include "engine/gpu/RenderTexture.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// The GPU's blending, exposed: the background is copied into the target, then the foreground is
/// drawn over it with chosen source and destination factors and operations, for colour and alpha
/// apart.
class KBlendSrcDstNode : public KShaderNode {
  KILN_NODE_KIND(KBlendSrcDstNode, .title = "Blend Src Dst", .creationMenu = "Basic/Blend Src Dst",
                 .icon = "Kiln/NodeIcons/BlendSrcDst", .documentation = "docs/nodes/BlendSrcDst.md",
                 .shader = "Hidden/Kiln/BlendSrcDst",
                 .summary =
                     "Draws the Foreground (the source) over the Background (the destination) as a "
                     "GPU blends: (source x source factor) op (destination x destination factor), "
                     "colour and alpha each with their own factors and operation; the defaults "
                     "compose the foreground over the background by its alpha. Min and Max ignore "
                     "the factors, the logical operations work on 8-bit values, and the advanced "
                     "operations (Multiply to HSLLuminosity) take both inputs as premultiplied by "
                     "alpha.")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static constexpr std::string_view RRR = "RRR";
    /// Writes the bound texture unblended.
    static constexpr int PASS_COPY = 0;
    /// Blends with the GPU's blend state, read from the six factor and operation properties.
    static constexpr int PASS_BLEND = 1;
    /// Gives the result of `PASS_BLEND` in the shader, from the foreground and "_Destination".
    static constexpr int PASS_BLEND_IN_SHADER = 2;
    /// The copy of the destination that `PASS_BLEND_IN_SHADER` reads.
    static inline const int DESTINATION = Engine::Shader::PropertyToID("_Destination");
  };

  const std::shared_ptr<KSlot> backgroundSlot =
      AddSlot("Background", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> foregroundSlot =
      AddSlot("Foreground", KSlotType::Input, KSlotDataType::RGBA, 1);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 2);

  // Each factor and operation is bound as its number, which the blending pass's state and the
  // shader read.
#define KILN_BLEND_SRC_DST_PARAMETERS(ROW)                                                                  \
  ROW(KBlendModeParameter, srcColor, SrcColor, Engine::BlendMode::SrcAlpha,                                 \
      .text = "What the foreground's colour is multiplied by before the operation", .uniform = "_SrcColor", \
      .example = Engine::BlendMode::DstColor)                                                               \
  ROW(KBlendModeParameter, dstColor, DstColor, Engine::BlendMode::OneMinusSrcAlpha,                         \
      .text = "What the background's colour is multiplied by before the operation", .uniform = "_DstColor", \
      .example = Engine::BlendMode::Zero)                                                                   \
  ROW(KBlendModeParameter, srcAlpha, SrcAlpha, Engine::BlendMode::SrcAlpha,                                 \
      .text = "What the foreground's alpha is multiplied by before the alpha operation",                    \
      .uniform = "_SrcAlpha")                                                                               \
  ROW(KBlendModeParameter, dstAlpha, DstAlpha, Engine::BlendMode::OneMinusSrcAlpha,                         \
      .text = "What the background's alpha is multiplied by before the alpha operation",                    \
      .uniform = "_DstAlpha")                                                                               \
  ROW(KBlendOpParameter, colorOps, ColorOps, Engine::BlendOp::Add,                                          \
      .text =                                                                                               \
          "How the two weighted colours combine: Add, Subtract, Min, Max, a logical or an advanced "        \
          "operation",                                                                                      \
      .uniform = "_ColorOps")                                                                               \
  ROW(KBlendOpParameter, alphaOps, AlphaOps, Engine::BlendOp::Add,                                          \
      .text = "How the two weighted alphas combine", .uniform = "_AlphaOps")
  KILN_PARAMETERS(KShaderNode, KILN_BLEND_SRC_DST_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  /// True when GL 3.3's blending cannot give what these operations mean into a target of `format`,
  /// so the node blends in its shader against a copy of the destination instead: the logical
  /// operations on float targets (GL leaves those unblended) or with an alpha operation of their
  /// own (GL has one logical operation for the whole pixel), and the advanced operations, which
  /// GL 3.3 lacks; all the logical ones where the GPU has none (WebGL2). Add, subtract, reverse subtract, min
  /// and max always blend on the GPU.
  static bool BlendsInShader(Engine::BlendOp colorOp, Engine::BlendOp alphaOp,
                             Engine::RenderTextureFormat format);

 protected:
  /// Throws `ArgumentException` for a stored factor or operation outside its enumeration.
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
