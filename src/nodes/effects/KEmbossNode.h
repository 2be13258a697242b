/*
 * Describes a node that shades one texture by the relief of another. The main texture and the
 * height map enter through separate slots, and the light angle is turned into a vector before it
 * reaches the shader. The intensity and the two colours are tied to uniforms by their parameter
 * rows, so `Execute` sets only the textures and the light direction itself.
 */
#pragma once

#include <memory>
#include <string_view>

#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Lights its main texture by the slopes of a height map.
class KEmbossNode : public KShaderNode {
  KILN_NODE_KIND(KEmbossNode, .title = "Emboss", .creationMenu = "Effects/Emboss",
                 .icon = "Kiln/NodeIcons/Emboss", .documentation = "docs/nodes/Emboss.md",
                 .shader = "Hidden/Kiln/Emboss",
                 .summary =
                     "Lights Main Texture by the slopes of Height Map, as if from the side at Light Angle "
                     "(0 from the right, 90 from the top): slopes that face the light take Highlight Color, "
                     "those that face away Shadow Color, more with Intensity and steeper slopes. It reads "
                     "across the edges, so tileable inputs stay tileable.")

 public:
  // The base supplies the main texture's property, its gray keyword and the pass; only what the
  // height map and the light need is added.
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int HEIGHT_MAP = Engine::Shader::PropertyToID("_HeightMap");
    // Holds the result of `LightDirection()`, not the angle, so the shader is handed a direction
    // ready for use.
    static inline const int LIGHT_DIRECTION = Engine::Shader::PropertyToID("_LightDirection");
  };

  const std::shared_ptr<KSlot> mainTextureSlot =
      AddSlot("Main Texture", KSlotType::Input, KSlotDataType::RGBA, 0);
  // Declared `Gray` because only heights are read from it, while the main texture and the output
  // carry colour.
  const std::shared_ptr<KSlot> heightMapSlot =
      AddSlot("Height Map", KSlotType::Input, KSlotDataType::Gray, 1);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 2);

// `lightAngle` is the one row without a uniform, because `Execute` sends it as a vector; giving
// another row no uniform would call for a matching line there. The ends of its range, 0 and 360,
// mean the same direction, and 180 gives about (-1, 0), light from the left.
#define KILN_EMBOSS_PARAMETERS(ROW)                                                                       \
  ROW(KFloatParameter, lightAngle, LightAngle, 0.0f,                                                      \
      .text = "Direction the light comes from, in degrees: 0 from the right, 90 from the top",            \
      .range = {0.0f, 360.0f})                                                                            \
  ROW(KFloatParameter, intensity, Intensity, 0.1f,                                                        \
      .text = "How strongly the slopes take the highlight and shadow colours, from none (0) to full (1)", \
      .range = {0.0f, 1.0f}, .uniform = "_Intensity")                                                     \
  ROW(KColorParameter, highlightColor, HighlightColor, Engine::Color::White(),                            \
      .text = "Colour of the slopes that face the light", .uniform = "_HighlightColor")                   \
  ROW(KColorParameter, shadowColor, ShadowColor, Engine::Color::Black(),                                  \
      .text = "Colour of the slopes that face away from the light", .uniform = "_ShadowColor")
  KILN_PARAMETERS(KShaderNode, KILN_EMBOSS_PARAMETERS)

  /// (cos a, sin a, 0, 0) of the light angle a: 0 degrees gives (1, 0), 90 gives (0, 1).
  Engine::Vector4 LightDirection() const;

  // The pointer is const and set at construction, so callers get the same slot for the node's
  // whole life and share its ownership.
  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
