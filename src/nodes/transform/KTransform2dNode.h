#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Moves, turns and scales its input about the centre of the target, repeating it along the
/// tiled axes and showing a background colour elsewhere.
class KTransform2dNode : public KShaderNode {
  KILN_NODE_KIND(KTransform2dNode, .title = "Transform 2D", .creationMenu = "Transformation/Transform 2D",
                 .icon = "Kiln/NodeIcons/Transform2D", .documentation = "docs/nodes/Transform2D.md",
                 .shader = "Hidden/Kiln/Transform2D",
                 .summary =
                     "Moves, rotates and scales the input about the image centre: Offset in "
                     "percent of half the image (100 moves by half its width or height), "
                     "Rotation in degrees counter-clockwise, Scale in percent. Tiling Mode "
                     "repeats the image along x, y or both; elsewhere Background Color shows.")

 public:
  struct KConst : KMainInputConst {  // MAIN_TEX ("_MainTex"), RRR ("RRR"), PASS (0)
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int TRANSFORM_MATRIX = Engine::Shader::PropertyToID("_TransformMatrix");
    static constexpr std::string_view TILE_X = "TILE_X";
    static constexpr std::string_view TILE_Y = "TILE_Y";
    /// The quad's texture coordinates: the centred position, (0, 0) at the target's centre.
    static constexpr std::array<Engine::Vector2, 4> UVS = {Engine::Vector2(-1, -1), Engine::Vector2(-1, 1),
                                                           Engine::Vector2(1, 1), Engine::Vector2(1, -1)};
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

#define KILN_TRANSFORM2D_PARAMETERS(ROW)                                                                 \
  ROW(KTilingModeParameter, tilingMode, TilingMode, KTilingMode::TileXY,                                 \
      .text = "Which directions the moved image repeats in; elsewhere the background shows")             \
  ROW(KVector2Parameter, offset, Offset, Engine::Vector2(0, 0),                                          \
      .text = "Move across and up, in percent of half the image: 100 moves by half its width or height") \
  ROW(KFloatParameter, rotation, Rotation, 0.0f,                                                         \
      .text = "Turn about the image centre, in degrees counter-clockwise", .example = 30.0f)             \
  ROW(KVector2Parameter, scale, Scale, Engine::Vector2(100, 100),                                        \
      .text = "Size across and up, in percent; a negative size flips the image",                         \
      .example = Engine::Vector2(60, 60))                                                                \
  ROW(KColorParameter, backgroundColor, BackgroundColor, Engine::Color::Black(),                         \
      .text = "Colour shown where the image does not repeat", .uniform = "_BackgroundColor")
  KILN_PARAMETERS(KShaderNode, KILN_TRANSFORM2D_PARAMETERS)

  /// What "_TransformMatrix" receives: the map from the centred position of a target pixel to the
  /// input's texture coordinate, N * inverse(T * R * S). The zero matrix when that has no finite
  /// inverse (a Scale component of 0, a value that is not a number), which shows the background.
  Engine::Matrix4x4 TransformMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
