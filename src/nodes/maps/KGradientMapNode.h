#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Engine {
class Texture2D;
}

namespace Quorvel::Kiln {

/// Colours its gray input through a stored gradient.
class KGradientMapNode : public KShaderNode {
  KILN_NODE_KIND(KGradientMapNode, .title = "Gradient Map", .creationMenu = "Basic/Gradient Map",
                 .icon = "Kiln/NodeIcons/GradientMap", .documentation = "docs/nodes/GradientMap.md",
                 .shader = "Hidden/Kiln/GradientMap",
                 .summary =
                     "Colours a gray input through Gradient: the gray value times Scale is the position "
                     "along the gradient, 0 its first key and 1 its last. Wrap Mode says what lies beyond: "
                     "Clamp holds the end colours, Repeat starts over, Mirror runs back.")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static inline const int GRADIENT_TEX = Engine::Shader::PropertyToID("_GradientTex");
    static constexpr int PASS = 0;
  };
  /// Samples in the lookup texture.
  static constexpr int kLookupWidth = 1024;

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::Gray, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  /// The colours the documentation shows the kind with.
  static Engine::Gradient ExampleGradient();

  /// Gives a parameter that holds no gradient the linear black-to-white one, which it stands for.
  static void Fill(KGradientParameter& parameter);

  // The gradient is drawn through a lookup texture `Execute` makes.
#define KILN_GRADIENT_MAP_PARAMETERS(ROW)                                                                \
  ROW(KGradientParameter, gradient, Gradient, {},                                                        \
      .text =                                                                                            \
          "Colours the gray values map to, from 0 at its left end to 1 at its right; none is black to "  \
          "white",                                                                                       \
      .fill = &Fill, .example = ExampleGradient())                                                       \
  ROW(KFloatParameter, scale, Scale, 1.0f,                                                               \
      .text = "Multiplies the gray value before it is looked up; above 1 runs past the gradient's end",  \
      .uniform = "_Scale")                                                                               \
  ROW(KTextureWrapModeParameter, wrapMode, WrapMode, Engine::TextureWrapMode::Clamp,                     \
      .text =                                                                                            \
          "What lies past the gradient's ends: Clamp holds the end colours, Repeat starts over, Mirror " \
          "runs back")
  KILN_PARAMETERS(KShaderNode, KILN_GRADIENT_MAP_PARAMETERS)

  /// A new 1024 x 1 linear float texture of the gradient sampled at t = i / 1023, filtered
  /// bilinearly and wrapped as `WrapMode` says (a number that names no mode clamps). The caller
  /// owns it.
  std::shared_ptr<Engine::Texture2D> CreateGradientTex();

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
