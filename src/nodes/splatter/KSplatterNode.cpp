/*
 * Scatters copies of a shape over a target: seeds and maps decide on the CPU where each copy goes,
 * then the copies are drawn quad by quad. Execute checks the instance count, binds the shape,
 * reads the four maps back, fills the background, and hands one matrix and one colour shift per
 * kept copy to DrawTile. Matrices and shifts pair up by index. Positions run from 0 to 1 across
 * the target. Each random property has its own generator, so the number and order of draws are
 * part of the result.
 */
#include "nodes/splatter/KSplatterNode.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "nodes/KNodeExecution.h"
#include "nodes/splatter/KSubtractiveRandom.h"
#include "rendering/KDrawing.h"
#include "rendering/KUtilities.h"

namespace Quorvel::Kiln {

namespace {

using Engine::Vector2;
using Corners = std::array<Vector2, 4>;

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

/// The next draw of `random` in single precision, clamped to [0, 1].
float Draw01(KSubtractiveRandom& random) {
  return std::clamp(static_cast<float>(random.NextDouble()), 0.0f, 1.0f);
}

/// The red channel of `map` at (u, v), wrapping around. Coordinates far outside the map are brought
/// back by whole turns first (the same sample, as the map repeats), and ones that are not finite
/// read at 0, so that no stored value can take the sampling outside the integers.
float SampleRed(const Engine::Texture2D& map, float u, float v) {
  // 5000.25 is brought to 0.25 and -5000.25 to 0.75; smaller values pass through unchanged.
  auto bring = [](float c) { return !std::isfinite(c) ? 0.0f : std::abs(c) < 4096 ? c : c - std::floor(c); };
  return map.GetPixelBilinear(bring(u), bring(v)).r;
}

/// A 1 x 1 white texture: an unlinked map reads as 1 everywhere.
std::shared_ptr<Engine::Texture2D> WhiteMap() {
  // Each call makes a new texture because MapCopies destroys its entries one by one; a shared one
  // would be destroyed more than once.
  auto white = std::make_shared<Engine::Texture2D>(1, 1, Engine::TextureFormat::RGBA32, false);
  white->SetPixel(0, 0, Engine::Color::White());
  white->Apply();
  return white;
}

/// Destroys the per-execution map copies however the execution ends.
class MapCopies {
 public:
  std::array<std::shared_ptr<Engine::Texture2D>, 4> maps;
  MapCopies() = default;
  MapCopies(const MapCopies&) = delete;
  MapCopies& operator=(const MapCopies&) = delete;
  ~MapCopies() {
    for (auto& map : maps) KUtilities::DestroyObject(map);
  }
};

}  // namespace

std::int64_t KSplatterNode::CandidateCount() const {
  if (tileX.value <= 0 || tileY.value <= 0 || instancePerTile.value <= 0) return 0;
  // Widening first keeps the product of two ints exact. 1024 x 1024 tiles of one instance is
  // exactly the bound and passes; two instances per tile throw.
  const std::int64_t tiles = std::int64_t{tileX.value} * tileY.value;
  // Tiles alone can exceed the bound; test before a product that could overflow.
  if (tiles > kMaxInstances || tiles * instancePerTile.value > kMaxInstances)
    throw Engine::Exception("Splatter node " + guid.ToString() + ": " + std::to_string(tileX.value) + " x " +
                            std::to_string(tileY.value) + " tiles of " +
                            std::to_string(instancePerTile.value) + " instances ask for more than the " +
                            std::to_string(kMaxInstances) + " instances a Splatter places.");
  return tiles * instancePerTile.value;
}

std::vector<Engine::Matrix4x4> KSplatterNode::GetMatrices(const Engine::Texture2D& offsetMap,
                                                          const Engine::Texture2D& rotationMap,
                                                          const Engine::Texture2D& scaleMap,
                                                          const Engine::Texture2D& maskMap) const {
  std::vector<Engine::Matrix4x4> matrices;
  // Returns before 1 / tileX could divide by zero. The call also throws here, so direct callers
  // get the same bound as Execute.
  if (CandidateCount() == 0) return matrices;
  KSubtractiveRandom offsetRandom(offsetRandomSeed.value);
  KSubtractiveRandom rotationRandom(rotationRandomSeed.value);
  KSubtractiveRandom scaleRandom(scaleRandomSeed.value);
  KSubtractiveRandom maskRandom(maskRandomSeed.value);
  const float w = 1.0f / static_cast<float>(tileX.value);
  const float h = 1.0f / static_cast<float>(tileY.value);
  for (int x = 0; x < tileX.value; ++x) {
    for (int y = 0; y < tileY.value; ++y) {
      for (int k = 0; k < instancePerTile.value; ++k) {
        const float cx = w * (static_cast<float>(x) + 0.5f);
        const float cy = h * (static_cast<float>(y) + 0.5f);
        const float om = SampleRed(offsetMap, cx, cy) * offsetMapMultiplier.value;
        // Both offset draws come before the mask test, so dropping a copy does not move later
        // ones.
        const float tx = Draw01(offsetRandom);
        const float ty = Draw01(offsetRandom);
        // With 4 tiles across, x = 1 is centred at 0.375. A range of -1 to 1, om = 1 and tx = 0.75
        // add 0.5, so px is 0.875 when the base offset is 0.
        const float px = cx + (Lerp(om * offsetMinX.value, om * offsetMaxX.value, tx) + baseOffset.value.x);
        const float py = cy + (baseOffset.value.y + Lerp(om * offsetMinY.value, om * offsetMaxY.value, ty));

        // From here on the maps are sampled at the moved position, not the tile centre; it may lie
        // outside 0 to 1, which SampleRed wraps.
        const float m = KUtilities::ApplyThreshold(SampleRed(maskMap, px, py), maskThreshold.value);
        // A value of 1 always keeps the copy, since a draw rounded up to 1.0f is still not
        // greater. A dropped copy takes no rotation or scale draw, so changing the mask also
        // changes the turns and sizes of later copies.
        if (m < static_cast<float>(maskRandom.NextDouble())) continue;

        const float rm = SampleRed(rotationMap, px, py) * rotationMapMultiplier.value;
        const float tr = Draw01(rotationRandom);
        const float angle = (Lerp(rm * rotationMin.value, rm * rotationMax.value, tr) + baseRotation.value) *
                            Engine::Mathf::Deg2Rad;

        const float sm = SampleRed(scaleMap, px, py) * scaleMapMultiplier.value;
        // One draw serves both axes, so width and height vary together. With w = 0.25, base scale
        // 1, a range of -0.5 to 0.5, sm = 1 and ts = 0.25, sx is 0.25 * 0.75 = 0.1875.
        const float ts = Draw01(scaleRandom);
        const float sx = w * (Lerp(sm * scaleMinX.value, sm * scaleMaxX.value, ts) + baseScale.value.x);
        const float sy = h * (baseScale.value.y + Lerp(sm * scaleMinY.value, sm * scaleMaxY.value, ts));

        // Translation * rotation about z * scale, written out (column-major: m[column][row]).
        const float c = std::cos(angle), s = std::sin(angle);
        // The identity entries left in place keep w at 1, so DrawTile can use x and y without
        // dividing.
        Engine::Matrix4x4 trs(1.0f);
        trs[0][0] = c * sx, trs[0][1] = s * sx;
        trs[1][0] = -s * sy, trs[1][1] = c * sy;
        trs[3][0] = px, trs[3][1] = py;
        matrices.push_back(trs);
      }
    }
  }
  return matrices;
}

std::vector<Engine::Vector3> KSplatterNode::GetColorShifts(std::size_t count) const {
  KSubtractiveRandom random(hslRandomSeed.value);
  std::vector<Engine::Vector3> shifts;
  shifts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Declarators are evaluated in order, which fixes the draws as hue, saturation, lightness.
    // Each shift runs from 0 toward its signed variation: a hue variation of 40 and a draw of 0.5
    // give 20 / 180, about 0.11.
    const float th = Draw01(random), ts = Draw01(random), tl = Draw01(random);
    shifts.emplace_back(th * static_cast<float>(hueVariation.value) / 180.0f,
                        ts * static_cast<float>(saturationVariation.value) / 100.0f,
                        tl * static_cast<float>(lightnessVariation.value) / 100.0f);
  }
  return shifts;
}

// The four overflow tests are strict, so a corner exactly on an edge does not count: a quad
// spanning 0 to 0.25 needs no wrapped copy.
bool KSplatterNode::IsOverflowLeft(std::span<const Vector2, 4> corners) {
  return std::ranges::any_of(corners, [](Vector2 c) { return c.x < 0; });
}
bool KSplatterNode::IsOverflowRight(std::span<const Vector2, 4> corners) {
  return std::ranges::any_of(corners, [](Vector2 c) { return c.x > 1; });
}
bool KSplatterNode::IsOverflowBottom(std::span<const Vector2, 4> corners) {
  return std::ranges::any_of(corners, [](Vector2 c) { return c.y < 0; });
}
bool KSplatterNode::IsOverflowTop(std::span<const Vector2, 4> corners) {
  return std::ranges::any_of(corners, [](Vector2 c) { return c.y > 1; });
}

void KSplatterNode::Draw(const std::shared_ptr<Engine::RenderTexture>& target, Engine::Material& material,
                         std::span<const Vector2, 4> corners) {
  KDrawing::DrawQuad(target, corners, KConst::UVS, material, KConst::PASS);
}

void KSplatterNode::DrawTile(const std::shared_ptr<Engine::RenderTexture>& target, Engine::Material& material,
                             const Engine::Matrix4x4& matrix) {
  Corners corners;
  for (std::size_t i = 0; i < 4; ++i) {
    const Engine::Vector4 p = matrix * Engine::Vector4(KConst::VERTICES[i], 0, 1);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    corners[i] = {p.x, p.y};
  }
  Draw(target, material, corners);
  const bool l = IsOverflowLeft(corners), r = IsOverflowRight(corners);
  const bool b = IsOverflowBottom(corners), t = IsOverflowTop(corners);
  // A quad spanning -0.1 to 0.15 on both axes sets l and b, so it is drawn again at (1, 0), (0, 1)
  // and (1, 1), filling all four corners of the output. A quad wholly past the right edge, centred
  // at 1.2, comes back at 0.2.
  const std::pair<bool, Vector2> copies[] = {
      {l, {1, 0}},      {r, {-1, 0}},      {b, {0, 1}},        {t, {0, -1}},
      {l && b, {1, 1}}, {l && t, {1, -1}}, {r && t, {-1, -1}}, {r && b, {-1, 1}},
  };
  for (const auto& [draw, shift] : copies) {
    if (!draw) continue;
    Corners shifted;
    for (std::size_t i = 0; i < 4; ++i) shifted[i] = corners[i] + shift;
    Draw(target, material, shifted);
  }
}

std::shared_ptr<Engine::Texture2D> KSplatterNode::ReadMap(const KNodeExecution& run,
                                                          const KSlot& mapSlot) const {
  auto input = run.Input(mapSlot);
  // White lets GetMatrices treat an unlinked slot like a linked one, with the multiplier alone
  // setting the strength.
  if (!input) return WhiteMap();
  auto copy = std::make_shared<Engine::Texture2D>(KConst::TEXTURE_SIZE, KConst::TEXTURE_SIZE,
                                                  Engine::TextureFormat::RGBA32, false);
  KDrawing::CopyTexture(input, *copy);
  return copy;
}

void KSplatterNode::Execute(KGraphContext context) {
  CandidateCount();  // refuses too many instances before anything is drawn
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*shapeSlot, material, KConst::SHAPE_TEX, KConst::RRR);
  run.BindInput(*shapeAlphaSlot, material, KConst::SHAPE_ALPHA_TEX);

  // The maps are read back before the background is drawn: a read-back waits for every draw
  // issued before it, and the background is a full pass over the target.
  MapCopies copies;
  // This order must match the parameters of GetMatrices: offset, rotation, scale, mask.
  for (std::size_t i = 0; const KSlot* slot :
                          {offsetMapSlot.get(), rotationMapSlot.get(), scaleMapSlot.get(), maskMapSlot.get()})
    copies.maps[i++] = ReadMap(run, *slot);
  KDrawing::FillTexture(target, backgroundColor.value);
  const auto matrices = GetMatrices(*copies.maps[0], *copies.maps[1], *copies.maps[2], *copies.maps[3]);

  const auto shifts = GetColorShifts(matrices.size());
  for (std::size_t i = 0; i < matrices.size(); ++i) {
    // The material is shared by all copies, so the shifts are set just before each DrawTile; the
    // wrapped quads of one copy then get the same colour.
    material.SetFloat(KConst::HUE_SHIFT, shifts[i].x);
    material.SetFloat(KConst::SATURATION_SHIFT, shifts[i].y);
    material.SetFloat(KConst::LIGHTNESS_SHIFT, shifts[i].z);
    DrawTile(target, material, matrices[i]);
  }
}

}  // namespace Quorvel::Kiln
