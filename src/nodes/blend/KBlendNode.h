#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Composes a foreground over a background with one of eleven layer blend modes, an alpha rule,
/// an opacity and an optional gray mask.
class KBlendNode : public KShaderNode {
  KILN_NODE_KIND(KBlendNode, .title = "Blend", .creationMenu = "Basic/Blend", .icon = "Kiln/NodeIcons/Blend",
                 .documentation = "docs/nodes/Blend.md", .shader = "Hidden/Kiln/Blend",
                 .summary =
                     "Blends the Foreground onto the Background with a layer blend mode (Multiply, "
                     "Screen, Overlay and the like). Opacity and the Mask's value scale how much of "
                     "the foreground shows; the alpha mode says where the output's alpha comes from.")

 public:
  /// The colour blend; its number is also the shader pass.
#define KILN_BLEND_MODE_MEMBERS(M)                                                                           \
  M(Normal), M(Add), M(Subtract), M(Multiply), M(Divide), M(Screen), M(Overlay), M(HardLight), M(SoftLight), \
      M(Max), M(Min)
  KILN_NESTED_ENUM(KBlendMode, KILN_BLEND_MODE_MEMBERS)
  using KBlendModeParameter = KGenericParameter<KBlendMode>;

  /// Where the output's alpha comes from (the shader's table says how each weighs the colour).
#define KILN_ALPHA_BLEND_MODE_MEMBERS(M) M(One), M(FromBackground), M(FromForeground), M(Fade), M(Premultiply)
  KILN_NESTED_ENUM(KAlphaBlendMode, KILN_ALPHA_BLEND_MODE_MEMBERS)
  using KAlphaBlendModeParameter = KGenericParameter<KAlphaBlendMode>;

  /// No `PASS`: the pass is the colour blend mode's number.
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int BACKGROUND = Engine::Shader::PropertyToID("_Background");
    static inline const int FOREGROUND = Engine::Shader::PropertyToID("_Foreground");
    static inline const int MASK = Engine::Shader::PropertyToID("_Mask");
    static constexpr std::string_view BG_RRR = "BG_RRR";
    static constexpr std::string_view FG_RRR = "FG_RRR";
  };

  const std::shared_ptr<KSlot> backgroundSlot =
      AddSlot("Background", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> foregroundSlot =
      AddSlot("Foreground", KSlotType::Input, KSlotDataType::RGBA, 1);
  const std::shared_ptr<KSlot> maskSlot = AddSlot("Mask", KSlotType::Input, KSlotDataType::Gray, 2);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 3);

#define KILN_BLEND_PARAMETERS(ROW)                                                                           \
  ROW(KBlendModeParameter, colorBlendMode, ColorBlendMode, KBlendMode::Normal,                               \
      .text = "How the foreground's colour combines with the background's", .example = KBlendMode::Multiply) \
  ROW(KAlphaBlendModeParameter, alphaBlendMode, AlphaBlendMode, KAlphaBlendMode::One,                        \
      .text = "Where the output's alpha comes from, and whether the foreground's alpha weighs its colour",   \
      .uniform = "_AlphaMode")                                                                               \
  ROW(KFloatParameter, opacity, Opacity, 1.0f,                                                               \
      .text = "How much of the foreground shows, from none (0) to all (1), times the Mask",                  \
      .range = {0.0f, 1.0f}, .uniform = "_Opacity", .bindClamped = true, .example = 0.75f)
  KILN_PARAMETERS(KShaderNode, KILN_BLEND_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  /// Throws `ArgumentException` for a stored blend or alpha mode outside its enumeration.
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
