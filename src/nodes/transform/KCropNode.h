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
    static inline const int UV_TO_RECT = Engine::Shader::PropertyToID("_UvToRectMatrix");
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

#define KILN_CROP_PARAMETERS(ROW)                                                                       \
  ROW(KVector2Parameter, rectCenter, RectCenter, Engine::Vector2(50, 50),                               \
      .text = "Centre of the kept rectangle, in percent of the texture from its bottom-left corner",    \
      .range = {0.0f, 100.0f})                                                                          \
  ROW(KFloatParameter, rectRotation, RectRotation, 0.0f,                                                \
      .text = "Turn of the rectangle about its centre, in degrees counter-clockwise", .example = 20.0f) \
  ROW(KVector2Parameter, rectSize, RectSize, Engine::Vector2(100, 100),                                 \
      .text = "Width and height of the kept rectangle, in percent of the texture",                      \
      .range = KAtLeast(0.001f), .example = Engine::Vector2(60, 40))                                    \
  ROW(KColorParameter, backgroundColor, BackgroundColor, Engine::Color::Black(),                        \
      .text = "Colour painted outside the rectangle", .uniform = "_BackgroundColor")
  KILN_PARAMETERS(KShaderNode, KILN_CROP_PARAMETERS)

  /// Maps the rectangle's own space, where it is the unit square centred on the origin, to
  /// texture coordinates: translation (center / 100), rotation (degrees), scale (size / 100).
  Engine::Matrix4x4 GetRectToUvMatrix() const;
  /// What the shader receives: the inverse of `GetRectToUvMatrix()` (texture coordinate to
  /// rectangle coordinate), or, when that is singular or not finite, a matrix that puts every
  /// point outside the rectangle.
  Engine::Matrix4x4 UvToRectMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
