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
    static inline const int SCALE = Engine::Shader::PropertyToID("_Scale");
    static constexpr int PASS = 0;
  };
  /// Samples in the lookup texture.
  static constexpr int kLookupWidth = 1024;

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::Gray, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  /// The gradient; a parameter that holds none is first given the linear black-to-white one.
  KGradientParameter& Gradient();
  /// Replaces the parameter.
  void SetGradient(const KGradientParameter& value) { gradient = value; }
  const KFloatParameter& Scale() const { return scale; }
  /// Replaces the parameter.
  void SetScale(const KFloatParameter& value) { scale = value; }
  const KTextureWrapModeParameter& WrapMode() const { return wrapMode; }
  /// Replaces the parameter.
  void SetWrapMode(const KTextureWrapModeParameter& value) { wrapMode = value; }

  /// A new 1024 x 1 linear float texture of the gradient sampled at t = i / 1023, filtered
  /// bilinearly and wrapped as `WrapMode` says (a number that names no mode clamps). The caller
  /// owns it.
  std::shared_ptr<Engine::Texture2D> CreateGradientTex();

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    v("gradient", gradient);
    v("scale", scale);
    v("wrapMode", wrapMode);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KGradientParameter gradient;
  KFloatParameter scale{1.0f};
  KTextureWrapModeParameter wrapMode{Engine::TextureWrapMode::Clamp};
};

}  // namespace Quorvel::Kiln
