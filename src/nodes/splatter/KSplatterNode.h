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

  static constexpr KRange<int> kCountRange = KRange<int>::AtLeast(1);
  static constexpr KRange<float> kBaseOffsetRange{-1.0f, 1.0f};
  static constexpr KRange<float> kMultiplierRange{0.0f, 1.0f};
  static constexpr KRange<float> kRotationRange{-360.0f, 360.0f};
  static constexpr KRange<int> kHueVariationRange{-180, 180};
  static constexpr KRange<int> kPercentVariationRange{-100, 100};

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

  // Tiles.
  const KIntParameter& TileX() const { return tileX; }
  /// Copies the value, at least 1.
  void SetTileX(const KIntParameter& value) { tileX.value = kCountRange.Clamp(value.value); }
  const KIntParameter& TileY() const { return tileY; }
  /// Copies the value, at least 1.
  void SetTileY(const KIntParameter& value) { tileY.value = kCountRange.Clamp(value.value); }
  const KIntParameter& InstancePerTile() const { return instancePerTile; }
  /// Copies the value, at least 1.
  void SetInstancePerTile(const KIntParameter& value) {
    instancePerTile.value = kCountRange.Clamp(value.value);
  }

  // Offset.
  const KVector2Parameter& BaseOffset() const { return baseOffset; }
  /// Copies the value, each component clamped to [-1, 1].
  void SetBaseOffset(const KVector2Parameter& value) {
    baseOffset.value = {kBaseOffsetRange.Clamp(value.value.x), kBaseOffsetRange.Clamp(value.value.y)};
  }
  const KFloatParameter& OffsetMinX() const { return offsetMinX; }
  /// Replaces the parameter.
  void SetOffsetMinX(const KFloatParameter& value) { offsetMinX = value; }
  const KFloatParameter& OffsetMaxX() const { return offsetMaxX; }
  /// Replaces the parameter.
  void SetOffsetMaxX(const KFloatParameter& value) { offsetMaxX = value; }
  const KFloatParameter& OffsetMinY() const { return offsetMinY; }
  /// Replaces the parameter.
  void SetOffsetMinY(const KFloatParameter& value) { offsetMinY = value; }
  const KFloatParameter& OffsetMaxY() const { return offsetMaxY; }
  /// Replaces the parameter.
  void SetOffsetMaxY(const KFloatParameter& value) { offsetMaxY = value; }
  const KFloatParameter& OffsetMapMultiplier() const { return offsetMapMultiplier; }
  /// Copies the value, clamped to [0, 1].
  void SetOffsetMapMultiplier(const KFloatParameter& value) {
    offsetMapMultiplier.value = kMultiplierRange.Clamp(value.value);
  }
  const KIntParameter& OffsetRandomSeed() const { return offsetRandomSeed; }
  /// Replaces the parameter.
  void SetOffsetRandomSeed(const KIntParameter& value) { offsetRandomSeed = value; }

  // Rotation.
  const KFloatParameter& BaseRotation() const { return baseRotation; }
  /// Replaces the parameter.
  void SetBaseRotation(const KFloatParameter& value) { baseRotation = value; }
  const KFloatParameter& RotationMin() const { return rotationMin; }
  /// Copies the value, clamped to [-360, 360].
  void SetRotationMin(const KFloatParameter& value) { rotationMin.value = kRotationRange.Clamp(value.value); }
  const KFloatParameter& RotationMax() const { return rotationMax; }
  /// Copies the value, clamped to [-360, 360].
  void SetRotationMax(const KFloatParameter& value) { rotationMax.value = kRotationRange.Clamp(value.value); }
  const KFloatParameter& RotationMapMultiplier() const { return rotationMapMultiplier; }
  /// Copies the value, clamped to [0, 1].
  void SetRotationMapMultiplier(const KFloatParameter& value) {
    rotationMapMultiplier.value = kMultiplierRange.Clamp(value.value);
  }
  const KIntParameter& RotationRandomSeed() const { return rotationRandomSeed; }
  /// Replaces the parameter.
  void SetRotationRandomSeed(const KIntParameter& value) { rotationRandomSeed = value; }

  // Scale.
  const KVector2Parameter& BaseScale() const { return baseScale; }
  /// Replaces the parameter.
  void SetBaseScale(const KVector2Parameter& value) { baseScale = value; }
  const KFloatParameter& ScaleMinX() const { return scaleMinX; }
  /// Replaces the parameter.
  void SetScaleMinX(const KFloatParameter& value) { scaleMinX = value; }
  const KFloatParameter& ScaleMaxX() const { return scaleMaxX; }
  /// Replaces the parameter.
  void SetScaleMaxX(const KFloatParameter& value) { scaleMaxX = value; }
  const KFloatParameter& ScaleMinY() const { return scaleMinY; }
  /// Replaces the parameter.
  void SetScaleMinY(const KFloatParameter& value) { scaleMinY = value; }
  const KFloatParameter& ScaleMaxY() const { return scaleMaxY; }
  /// Replaces the parameter.
  void SetScaleMaxY(const KFloatParameter& value) { scaleMaxY = value; }
  const KFloatParameter& ScaleMapMultiplier() const { return scaleMapMultiplier; }
  /// Copies the value, clamped to [0, 1].
  void SetScaleMapMultiplier(const KFloatParameter& value) {
    scaleMapMultiplier.value = kMultiplierRange.Clamp(value.value);
  }
  const KIntParameter& ScaleRandomSeed() const { return scaleRandomSeed; }
  /// Replaces the parameter.
  void SetScaleRandomSeed(const KIntParameter& value) { scaleRandomSeed = value; }

  // Colour.
  const KColorParameter& BackgroundColor() const { return backgroundColor; }
  /// Replaces the parameter.
  void SetBackgroundColor(const KColorParameter& value) { backgroundColor = value; }
  const KIntParameter& HueVariation() const { return hueVariation; }
  /// Copies the value, clamped to [-180, 180] degrees.
  void SetHueVariation(const KIntParameter& value) {
    hueVariation.value = kHueVariationRange.Clamp(value.value);
  }
  const KIntParameter& SaturationVariation() const { return saturationVariation; }
  /// Copies the value, clamped to [-100, 100] percent.
  void SetSaturationVariation(const KIntParameter& value) {
    saturationVariation.value = kPercentVariationRange.Clamp(value.value);
  }
  const KIntParameter& LightnessVariation() const { return lightnessVariation; }
  /// Copies the value, clamped to [-100, 100] percent.
  void SetLightnessVariation(const KIntParameter& value) {
    lightnessVariation.value = kPercentVariationRange.Clamp(value.value);
  }
  const KIntParameter& HslRandomSeed() const { return hslRandomSeed; }
  /// Replaces the parameter.
  void SetHslRandomSeed(const KIntParameter& value) { hslRandomSeed = value; }

  // Mask.
  const KFloatParameter& MaskThreshold() const { return maskThreshold; }
  /// Copies the value, clamped to [0, 1].
  void SetMaskThreshold(const KFloatParameter& value) {
    maskThreshold.value = kMultiplierRange.Clamp(value.value);
  }
  const KIntParameter& MaskRandomSeed() const { return maskRandomSeed; }
  /// Replaces the parameter.
  void SetMaskRandomSeed(const KIntParameter& value) { maskRandomSeed = value; }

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

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    v("tileX", tileX, kCountRange);
    v("tileY", tileY, kCountRange);
    v("instancePerTile", instancePerTile, kCountRange);
    v("baseOffset", baseOffset, kBaseOffsetRange);
    v("offsetMinX", offsetMinX);
    v("offsetMaxX", offsetMaxX);
    v("offsetMinY", offsetMinY);
    v("offsetMaxY", offsetMaxY);
    v("offsetMapMultiplier", offsetMapMultiplier, kMultiplierRange);
    v("offsetRandomSeed", offsetRandomSeed);
    v("baseRotation", baseRotation);
    v("rotationMin", rotationMin, kRotationRange);
    v("rotationMax", rotationMax, kRotationRange);
    v("rotationMapMultiplier", rotationMapMultiplier, kMultiplierRange);
    v("rotationRandomSeed", rotationRandomSeed);
    v("baseScale", baseScale);
    v("scaleMinX", scaleMinX);
    v("scaleMaxX", scaleMaxX);
    v("scaleMinY", scaleMinY);
    v("scaleMaxY", scaleMaxY);
    v("scaleMapMultiplier", scaleMapMultiplier, kMultiplierRange);
    v("scaleRandomSeed", scaleRandomSeed);
    v("backgroundColor", backgroundColor);
    v("hueVariation", hueVariation, kHueVariationRange);
    v("saturationVariation", saturationVariation, kPercentVariationRange);
    v("lightnessVariation", lightnessVariation, kPercentVariationRange);
    v("hslRandomSeed", hslRandomSeed);
    v("maskThreshold", maskThreshold, kMultiplierRange);
    v("maskRandomSeed", maskRandomSeed);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  /// The number of candidate instances; throws when it exceeds `kMaxInstances`.
  std::int64_t CandidateCount() const;
  std::shared_ptr<Engine::Texture2D> ReadMap(const KNodeExecution& run, const KSlot& mapSlot) const;

  KIntParameter tileX{4};
  KIntParameter tileY{4};
  KIntParameter instancePerTile{1};
  KVector2Parameter baseOffset{Engine::Vector2(0, 0)};
  KFloatParameter offsetMinX{-1.0f};
  KFloatParameter offsetMaxX{1.0f};
  KFloatParameter offsetMinY{-1.0f};
  KFloatParameter offsetMaxY{1.0f};
  KFloatParameter offsetMapMultiplier{1.0f};
  KIntParameter offsetRandomSeed{100};
  KFloatParameter baseRotation{0.0f};
  KFloatParameter rotationMin{-360.0f};
  KFloatParameter rotationMax{360.0f};
  KFloatParameter rotationMapMultiplier{1.0f};
  KIntParameter rotationRandomSeed{200};
  KVector2Parameter baseScale{Engine::Vector2(1, 1)};
  KFloatParameter scaleMinX{-0.5f};
  KFloatParameter scaleMaxX{0.5f};
  KFloatParameter scaleMinY{-0.5f};
  KFloatParameter scaleMaxY{0.5f};
  KFloatParameter scaleMapMultiplier{0.0f};
  KIntParameter scaleRandomSeed{300};
  KColorParameter backgroundColor{Engine::Color::Black()};
  KIntParameter hueVariation{0};
  KIntParameter saturationVariation{0};
  KIntParameter lightnessVariation{0};
  KIntParameter hslRandomSeed{400};
  KFloatParameter maskThreshold{1.0f};
  KIntParameter maskRandomSeed{500};
};

}  // namespace Quorvel::Kiln
