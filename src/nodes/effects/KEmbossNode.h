/*
 * Describes a node that shades a main texture by a height map under a light from a chosen angle.
 * The angle is held in degrees, and LightDirection turns it into a vector when Execute fills the
 * material. The setters clamp angle and intensity to the ranges below, while the two colours are
 * taken as given. VisitStored passes on the same ranges with the stored values.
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
  // MAIN_TEX, RRR and PASS come from the base struct; only the properties that the main input
  // doesn't need are added here.
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int HEIGHT_MAP = Engine::Shader::PropertyToID("_HeightMap");
    static inline const int LIGHT_DIRECTION = Engine::Shader::PropertyToID("_LightDirection");
    static inline const int INTENSITY = Engine::Shader::PropertyToID("_Intensity");
    static inline const int HIGHTLIGHT_COLOR = Engine::Shader::PropertyToID("_HighlightColor");
    static inline const int SHADOW_COLOR = Engine::Shader::PropertyToID("_ShadowColor");
  };
  // Both ends give the same direction, since sine and cosine repeat after 360 degrees. Values
  // outside are clamped, not wrapped: -90 becomes 0 and not 270.
  static constexpr KRange<float> kLightAngleRange{0.0f, 360.0f};
  static constexpr KRange<float> kIntensityRange{0.0f, 1.0f};

  const std::shared_ptr<KSlot> mainTextureSlot =
      AddSlot("Main Texture", KSlotType::Input, KSlotDataType::RGBA, 0);
  // Gray, since only one height per pixel is needed. It is a separate input, so the relief can
  // come from another texture than the colour it lights.
  const std::shared_ptr<KSlot> heightMapSlot =
      AddSlot("Height Map", KSlotType::Input, KSlotDataType::Gray, 1);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 2);

  // Const only, so that a new angle has to pass the clamp in SetLightAngle; the other three
  // getters are read-only too.
  const KFloatParameter& LightAngle() const { return lightAngle; }
  /// Copies the value, clamped to `kLightAngleRange` (degrees).
  void SetLightAngle(const KFloatParameter& value) { lightAngle.value = kLightAngleRange.Clamp(value.value); }
  const KFloatParameter& Intensity() const { return intensity; }
  /// Copies the value, clamped to `kIntensityRange`.
  void SetIntensity(const KFloatParameter& value) { intensity.value = kIntensityRange.Clamp(value.value); }
  const KColorParameter& HighlightColor() const { return highlightColor; }
  /// Replaces the parameter.
  void SetHighlightColor(const KColorParameter& value) { highlightColor = value; }
  const KColorParameter& ShadowColor() const { return shadowColor; }
  /// Replaces the parameter.
  void SetShadowColor(const KColorParameter& value) { shadowColor = value; }

  /// (cos a, sin a, 0, 0) of the light angle a: 0 degrees gives (1, 0), 90 gives (0, 1).
  Engine::Vector4 LightDirection() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    // The two numbers are visited with their ranges, the two colours without one.
    v("lightAngle", lightAngle, kLightAngleRange);
    v("intensity", intensity, kIntensityRange);
    v("highlightColor", highlightColor);
    v("shadowColor", shadowColor);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  // A new node is lit from the right, at a tenth of the full intensity, with white highlights and
  // black shadows.
  KFloatParameter lightAngle{0.0f};
  KFloatParameter intensity{0.1f};
  KColorParameter highlightColor{Engine::Color::White()};
  KColorParameter shadowColor{Engine::Color::Black()};
};

}  // namespace Quorvel::Kiln
