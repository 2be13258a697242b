#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Engine {
class Texture2D;
}

namespace Quorvel::Kiln {

class KNodeExecution;

/// Scatters copies of a shape over tiles of its output with seeded offsets, rotations, scales,
/// drops and colour shifts, each optionally modulated by a gray map; copies that cross an edge are
/// drawn again on the other side, so the result tiles.
class KSplatterNode : public KShaderNode {
  KILN_NODE_KIND(
      KSplatterNode, .title = "Splatter", .creationMenu = "Shapes & Patterns/Splatter",
      .icon = "Kiln/NodeIcons/Splatter", .documentation = "docs/nodes/Splatter.md",
      .shader = "Hidden/Kiln/Splatter",
      .summary =
          "Scatters copies of Shape over a Background Color: Tile X x Tile Y tiles get Instance Per "
          "Tile copies each, moved, turned and scaled at random (offsets in output widths, angles in "
          "degrees, sizes in tiles), dropped where the Mask Map is low and shifted in hue, "
          "saturation and lightness; the gray maps scale each random amount. Copies crossing an edge "
          "come back on the other side, so the result tiles, and the same seeds always draw the same "
          "image.")

 public:
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int SHAPE_TEX = Engine::Shader::PropertyToID("_ShapeTex");
    static inline const int SHAPE_ALPHA_TEX = Engine::Shader::PropertyToID("_ShapeAlpha");
    static inline const int HUE_SHIFT = Engine::Shader::PropertyToID("_HueShift");
    static inline const int SATURATION_SHIFT = Engine::Shader::PropertyToID("_SaturationShift");
    static inline const int LIGHTNESS_SHIFT = Engine::Shader::PropertyToID("_LightnessShift");
    static constexpr std::string_view RRR = "RRR";
    static constexpr int PASS = 0;
    /// Width and height of the CPU copies of the maps.
    static constexpr int TEXTURE_SIZE = 256;
    /// The unit quad centred on the origin.
    static constexpr std::array<Engine::Vector2, 4> VERTICES = {
        Engine::Vector2(-0.5f, -0.5f), Engine::Vector2(-0.5f, 0.5f), Engine::Vector2(0.5f, 0.5f),
        Engine::Vector2(0.5f, -0.5f)};
    /// The texture coordinates of `VERTICES`, in the same order.
    static constexpr std::array<Engine::Vector2, 4> UVS = {Engine::Vector2(0, 0), Engine::Vector2(0, 1),
                                                           Engine::Vector2(1, 1), Engine::Vector2(1, 0)};
  };
  /// The most candidate instances (tiles times instances per tile) a Splatter places; a stored graph
  /// asking for more is refused rather than left to run for hours.
  static constexpr std::int64_t kMaxInstances = std::int64_t{1} << 20;

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> shapeSlot = AddSlot("Shape", KSlotType::Input, KSlotDataType::RGBA, 1);
  const std::shared_ptr<KSlot> shapeAlphaSlot =
      AddSlot("Shape Alpha", KSlotType::Input, KSlotDataType::Gray, 2);
  const std::shared_ptr<KSlot> offsetMapSlot =
      AddSlot("Offset Map", KSlotType::Input, KSlotDataType::Gray, 3);
  const std::shared_ptr<KSlot> rotationMapSlot =
      AddSlot("Rotation Map", KSlotType::Input, KSlotDataType::Gray, 4);
  const std::shared_ptr<KSlot> scaleMapSlot = AddSlot("Scale Map", KSlotType::Input, KSlotDataType::Gray, 5);
  const std::shared_ptr<KSlot> maskMapSlot = AddSlot("Mask Map", KSlotType::Input, KSlotDataType::Gray, 6);

#define KILN_SPLATTER_PARAMETERS(ROW)                                                                        \
  ROW(KIntParameter, tileX, TileX, 4, .text = "Tiles across the output", .range = KAtLeast(1), .example = 6) \
  ROW(KIntParameter, tileY, TileY, 4, .text = "Tiles down the output", .range = KAtLeast(1), .example = 6)   \
  ROW(KIntParameter, instancePerTile, InstancePerTile, 1, .text = "Copies of the shape placed in each tile", \
      .range = KAtLeast(1), .example = 2)                                                                    \
  ROW(KVector2Parameter, baseOffset, BaseOffset, Engine::Vector2(0, 0),                                      \
      .text = "Offset of every copy from its tile's centre, in output widths", .range = {-1.0f, 1.0f})       \
  ROW(KFloatParameter, offsetMinX, OffsetMinX, -1.0f,                                                        \
      .text = "Least random offset across, in output widths")                                                \
  ROW(KFloatParameter, offsetMaxX, OffsetMaxX, 1.0f,                                                         \
      .text = "Greatest random offset across, in output widths")                                             \
  ROW(KFloatParameter, offsetMinY, OffsetMinY, -1.0f, .text = "Least random offset down, in output widths")  \
  ROW(KFloatParameter, offsetMaxY, OffsetMaxY, 1.0f,                                                         \
      .text = "Greatest random offset down, in output widths")                                               \
  ROW(KFloatParameter, offsetMapMultiplier, OffsetMapMultiplier, 1.0f,                                       \
      .text = "How much the Offset Map scales the random offset (its value times this)",                     \
      .range = {0.0f, 1.0f}, .example = 0.1f)                                                                \
  ROW(KIntParameter, offsetRandomSeed, OffsetRandomSeed, 100, .text = "Seed of the random offsets")          \
  ROW(KFloatParameter, baseRotation, BaseRotation, 0.0f, .text = "Turn of every copy, in degrees")           \
  ROW(KFloatParameter, rotationMin, RotationMin, -360.0f, .text = "Least random turn, in degrees",           \
      .range = {-360.0f, 360.0f})                                                                            \
  ROW(KFloatParameter, rotationMax, RotationMax, 360.0f, .text = "Greatest random turn, in degrees",         \
      .range = {-360.0f, 360.0f})                                                                            \
  ROW(KFloatParameter, rotationMapMultiplier, RotationMapMultiplier, 1.0f,                                   \
      .text = "How much the Rotation Map scales the random turn", .range = {0.0f, 1.0f})                     \
  ROW(KIntParameter, rotationRandomSeed, RotationRandomSeed, 200, .text = "Seed of the random turns")        \
  ROW(KVector2Parameter, baseScale, BaseScale, Engine::Vector2(1, 1),                                        \
      .text = "Size of every copy across and down, in tiles", .example = Engine::Vector2(0.6f, 0.6f))        \
  ROW(KFloatParameter, scaleMinX, ScaleMinX, -0.5f, .text = "Least random change of size across, in tiles")  \
  ROW(KFloatParameter, scaleMaxX, ScaleMaxX, 0.5f,                                                           \
      .text = "Greatest random change of size across, in tiles")                                             \
  ROW(KFloatParameter, scaleMinY, ScaleMinY, -0.5f, .text = "Least random change of size down, in tiles")    \
  ROW(KFloatParameter, scaleMaxY, ScaleMaxY, 0.5f, .text = "Greatest random change of size down, in tiles")  \
  ROW(KFloatParameter, scaleMapMultiplier, ScaleMapMultiplier, 0.0f,                                         \
      .text = "How much the Scale Map scales the random change of size", .range = {0.0f, 1.0f})              \
  ROW(KIntParameter, scaleRandomSeed, ScaleRandomSeed, 300, .text = "Seed of the random sizes")              \
  ROW(KColorParameter, backgroundColor, BackgroundColor, Engine::Color::Black(),                             \
      .text = "Colour of the output between the copies")                                                     \
  ROW(KIntParameter, hueVariation, HueVariation, 0,                                                          \
      .text = "Greatest random shift of each copy's hue, in degrees", .range = {-180, 180}, .example = 40)   \
  ROW(KIntParameter, saturationVariation, SaturationVariation, 0,                                            \
      .text = "Greatest random shift of each copy's saturation, in percent", .range = {-100, 100})           \
  ROW(KIntParameter, lightnessVariation, LightnessVariation, 0,                                              \
      .text = "Greatest random shift of each copy's lightness, in percent", .range = {-100, 100},            \
      .example = 20)                                                                                         \
  ROW(KIntParameter, hslRandomSeed, HslRandomSeed, 400, .text = "Seed of the random colour shifts")          \
  ROW(KFloatParameter, maskThreshold, MaskThreshold, 1.0f,                                                   \
      .text = "Mask Map value below which a copy may be dropped; 1 keeps every copy", .range = {0.0f, 1.0f}) \
  ROW(KIntParameter, maskRandomSeed, MaskRandomSeed, 500, .text = "Seed of the random drops")
  KILN_PARAMETERS(KAbstractTextureNode, KILN_SPLATTER_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  /// The transform of every kept instance, in placement order (columns, then rows, then the
  /// instances of a tile), from the maps' red channels sampled bilinearly with wrap-around. Empty
  /// when a count is 0 or less; throws `Exception` naming the node when the counts multiply to
  /// more than `kMaxInstances`.
  std::vector<Engine::Matrix4x4> GetMatrices(const Engine::Texture2D& offsetMap,
                                             const Engine::Texture2D& rotationMap,
                                             const Engine::Texture2D& scaleMap,
                                             const Engine::Texture2D& maskMap) const;
  /// The "_HueShift", "_SaturationShift" and "_LightnessShift" of each of `count` instances in turn,
  /// drawn from the HSL seed.
  std::vector<Engine::Vector3> GetColorShifts(std::size_t count) const;

  /// Draws the quad `VERTICES` transformed by `matrix` into `target`, then a copy shifted by a whole
  /// output for each edge and corner it crosses, as the overflow tests say. A quad with a corner
  /// that is not finite is not drawn.
  static void DrawTile(const std::shared_ptr<Engine::RenderTexture>& target, Engine::Material& material,
                       const Engine::Matrix4x4& matrix);
  /// Draws one quad into `target` with pass `PASS`, its corners taking the texture coordinates `UVS`.
  static void Draw(const std::shared_ptr<Engine::RenderTexture>& target, Engine::Material& material,
                   std::span<const Engine::Vector2, 4> corners);
  static bool IsOverflowLeft(std::span<const Engine::Vector2, 4> corners);
  static bool IsOverflowRight(std::span<const Engine::Vector2, 4> corners);
  static bool IsOverflowBottom(std::span<const Engine::Vector2, 4> corners);
  static bool IsOverflowTop(std::span<const Engine::Vector2, 4> corners);

 protected:
  void Execute(KGraphContext context) override;

 private:
  /// The number of candidate instances; throws when it exceeds `kMaxInstances`.
  std::int64_t CandidateCount() const;
  std::shared_ptr<Engine::Texture2D> ReadMap(const KNodeExecution& run, const KSlot& mapSlot) const;
};

}  // namespace Quorvel::Kiln
