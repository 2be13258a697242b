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
    static inline const int BACKGROUND_COLOR = Engine::Shader::PropertyToID("_BackgroundColor");
    static constexpr std::string_view TILE_X = "TILE_X";
    static constexpr std::string_view TILE_Y = "TILE_Y";
    /// The quad's texture coordinates: the centred position, (0, 0) at the target's centre.
    static constexpr std::array<Engine::Vector2, 4> UVS = {Engine::Vector2(-1, -1), Engine::Vector2(-1, 1),
                                                           Engine::Vector2(1, 1), Engine::Vector2(1, -1)};
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  KTilingModeParameter& TilingMode() { return tilingMode; }
  const KTilingModeParameter& TilingMode() const { return tilingMode; }
  /// Replaces the parameter.
  void SetTilingMode(const KTilingModeParameter& value) { tilingMode = value; }
  KVector2Parameter& Offset() { return offset; }
  const KVector2Parameter& Offset() const { return offset; }
  /// Replaces the parameter.
  void SetOffset(const KVector2Parameter& value) { offset = value; }
  KFloatParameter& Rotation() { return rotation; }
  const KFloatParameter& Rotation() const { return rotation; }
  /// Replaces the parameter.
  void SetRotation(const KFloatParameter& value) { rotation = value; }
  KVector2Parameter& Scale() { return scale; }
  const KVector2Parameter& Scale() const { return scale; }
  /// Replaces the parameter.
  void SetScale(const KVector2Parameter& value) { scale = value; }
  KColorParameter& BackgroundColor() { return backgroundColor; }
  const KColorParameter& BackgroundColor() const { return backgroundColor; }
  /// Replaces the parameter.
  void SetBackgroundColor(const KColorParameter& value) { backgroundColor = value; }

  /// What "_TransformMatrix" receives: the map from the centred position of a target pixel to the
  /// input's texture coordinate, N * inverse(T * R * S). The zero matrix when that has no finite
  /// inverse (a Scale component of 0, a value that is not a number), which shows the background.
  Engine::Matrix4x4 TransformMatrix() const;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    v("tilingMode", tilingMode);
    v("offset", offset);
    v("rotation", rotation);
    v("scale", scale);
    v("backgroundColor", backgroundColor);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KTilingModeParameter tilingMode{KTilingMode::TileXY};
  KVector2Parameter offset{Engine::Vector2(0, 0)};
  KFloatParameter rotation{0.0f};
  KVector2Parameter scale{Engine::Vector2(100, 100)};
  KColorParameter backgroundColor{Engine::Color::Black()};
};

}  // namespace Quorvel::Kiln
