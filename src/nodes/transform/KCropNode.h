#pragma once

#include <memory>
#include <string_view>

#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Keeps a rotated rectangle of its input and paints the rest with a background colour.
class KCropNode : public KShaderNode {
  KILN_NODE_KIND(KCropNode, .title = "Crop", .creationMenu = "Transformation/Crop",
                 .icon = "Kiln/NodeIcons/Crop", .documentation = "docs/nodes/Crop.md",
                 .shader = "Hidden/Kiln/Crop",
                 .summary =
                     "Keeps a rectangle of the input where it is and paints the rest with Background Color. "
                     "Rect Center and Rect Size are in percent of the texture from its bottom-left corner, "
                     "Rect Rotation in degrees counter-clockwise about the rectangle's centre.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int BACKGROUND_COLOR = Engine::Shader::PropertyToID("_BackgroundColor");
    static inline const int UV_TO_RECT = Engine::Shader::PropertyToID("_UvToRectMatrix");
  };
  static constexpr KRange<float> kRectCenterRange{0.0f, 100.0f};
  static constexpr KRange<float> kRectSizeRange = KRange<float>::AtLeast(0.001f);

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  const KVector2Parameter& RectCenter() const { return rectCenter; }
  /// Copies the value, each component clamped to `kRectCenterRange`.
  void SetRectCenter(const KVector2Parameter& value);
  const KFloatParameter& RectRotation() const { return rectRotation; }
  /// Replaces the parameter.
  void SetRectRotation(const KFloatParameter& value) { rectRotation = value; }
  const KVector2Parameter& RectSize() const { return rectSize; }
  /// Copies the value, each component at least `kRectSizeRange.min`.
  void SetRectSize(const KVector2Parameter& value);
  const KColorParameter& BackgroundColor() const { return backgroundColor; }
  /// Replaces the parameter.
  void SetBackgroundColor(const KColorParameter& value) { backgroundColor = value; }

  /// Maps the rectangle's own space, where it is the unit square centred on the origin, to
  /// texture coordinates: translation (center / 100), rotation (degrees), scale (size / 100).
  Engine::Matrix4x4 GetRectToUvMatrix() const;
  /// What the shader receives: the inverse of `GetRectToUvMatrix()` (texture coordinate to
  /// rectangle coordinate), or, when that is singular or not finite, a matrix that puts every
  /// point outside the rectangle.
  Engine::Matrix4x4 UvToRectMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    v("rectCenter", rectCenter, kRectCenterRange);
    v("rectRotation", rectRotation);
    v("rectSize", rectSize, kRectSizeRange);
    v("backgroundColor", backgroundColor);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KVector2Parameter rectCenter{Engine::Vector2(50, 50)};
  KFloatParameter rectRotation{0.0f};
  KVector2Parameter rectSize{Engine::Vector2(100, 100)};
  KColorParameter backgroundColor{Engine::Color::Black()};
};

}  // namespace Quorvel::Kiln
