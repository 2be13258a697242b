/*
 * Declares a node with two inputs and one output that shifts where its main texture is read.
 * Execute takes the stored intensity and sends it to the shader as it is, so the range is applied
 * earlier, by the setter. The same range is handed to the visitor of stored values.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Displaces the lookup of its main texture by a vector map.
class KWarpNode : public KShaderNode {
  // With Intensity 0.5, a red of 0.9 looks (0.9 - 0.5) * 0.5 = 0.2 texture widths aside.
  KILN_NODE_KIND(KWarpNode, .title = "Warp", .creationMenu = "Effects/Warp", .icon = "Kiln/NodeIcons/Warp",
                 .documentation = "docs/nodes/Warp.md", .shader = "Hidden/Kiln/Warp",
                 .summary =
                     "Moves every pixel of Main Texture by Vector Map: its red and green less 0.5, times "
                     "Intensity, is how far to look aside, in texture widths and heights (at Intensity 1 up "
                     "to half the texture; 0.5 gray moves nothing). The lookup wraps across the edges, so "
                     "tileable inputs stay tileable.")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    // These ids are resolved once, during static initialisation, and each string must match the
    // shader's property name.
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static inline const int VECTOR_MAP = Engine::Shader::PropertyToID("_VectorMap");
    static inline const int INTENSITY = Engine::Shader::PropertyToID("_Intensity");
    /// A float property here, not a keyword: 1 when Main Texture comes from a Gray output.
    static inline const int RRR = Engine::Shader::PropertyToID("_RRR");
    static constexpr int PASS = 0;
  };
  static constexpr KRange<float> kIntensityRange{0.0f, 1.0f};

  // The slots are added by member initialisers, so they are created in declaration order, which
  // agrees with the numbers 0, 1 and 2.
  const std::shared_ptr<KSlot> mainTextureSlot =
      AddSlot("Main Texture", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> vectorMapSlot =
      AddSlot("Vector Map", KSlotType::Input, KSlotDataType::RGBA, 1);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 2);

  const KFloatParameter& Intensity() const { return intensity; }
  /// Copies the value, clamped to `kIntensityRange`.
  void SetIntensity(const KFloatParameter& value) { intensity.value = kIntensityRange.Clamp(value.value); }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    v("intensity", intensity, kIntensityRange);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  // At 0 the offset vanishes whatever the vector map holds.
  KFloatParameter intensity{0.0f};
};

}  // namespace Quorvel::Kiln
