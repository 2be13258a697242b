#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "engine/gpu/Material.h"
#include "nodes/sources/KLoadTextureNode.h"
#include "nodes/transform/KTransform2dNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::Vector2;

constexpr int kSize = 8;
constexpr Color kBackground(0.2f, 0.4f, 0.6f, 0.8f);

/// Texel (x, y) of the 8 x 8 input: red and green climb with x and y, exact in 8 bits.
Color InputTexel(int x, int y) { return Color(x * 32 / 255.0f, y * 32 / 255.0f, 0.2f, 1); }

struct Settings {
  Vector2 offset{0, 0};
  float rotation = 0;
  Vector2 scale{100, 100};
  KTilingMode mode = KTilingMode::TileXY;
};

/// What the node should draw at pixel (x, y): the input's coordinate by the formula
/// uv = 0.5 S^-1 R(-rotation) (p - offset) + 0.5 for the centred position p, repeated on tiled
/// axes and background outside [0, 1] on the others; the input filtered bilinearly, wrapping
/// across the edge of a tiled axis and clamping at the edge of an untiled one.
Color Expected(const Settings& s, int x, int y) {
  const double px = (x + 0.5) / kSize * 2 - 1 - s.offset.x / 100.0,
               py = (y + 0.5) / kSize * 2 - 1 - s.offset.y / 100.0;
  const double theta = -s.rotation * 0.017453292;
  double uv[2] = {0.5 * (std::cos(theta) * px - std::sin(theta) * py) / (s.scale.x / 100.0) + 0.5,
                  0.5 * (std::sin(theta) * px + std::cos(theta) * py) / (s.scale.y / 100.0) + 0.5};
  const bool tiled[2] = {s.mode == KTilingMode::TileX || s.mode == KTilingMode::TileXY,
                         s.mode == KTilingMode::TileY || s.mode == KTilingMode::TileXY};
  int lo[2], hi[2];
  double w[2];
  for (int axis = 0; axis < 2; ++axis) {
    if (tiled[axis])
      uv[axis] -= std::floor(uv[axis]);
    else if (uv[axis] < 0 || uv[axis] > 1)
      return kBackground;
    const double st = uv[axis] * kSize - 0.5;
    lo[axis] = static_cast<int>(std::floor(st));
    hi[axis] = lo[axis] + 1;
    w[axis] = st - lo[axis];
    for (int* i : {&lo[axis], &hi[axis]})
      *i = tiled[axis] ? (*i + kSize) % kSize : std::clamp(*i, 0, kSize - 1);
  }
  auto blend = [](const Color& a, const Color& b, double t) {
    const auto f = static_cast<float>(t);
    return Color(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f);
  };
  return blend(blend(InputTexel(lo[0], lo[1]), InputTexel(hi[0], lo[1]), w[0]),
               blend(InputTexel(lo[0], hi[1]), InputTexel(hi[0], hi[1]), w[0]), w[1]);
}

/// The input picture feeding a Transform 2D node in an 8 x 8 graph.
struct TransformGraph {
  explicit TransformGraph(bool highPrecision) : graph(MakeGraph(highPrecision, kSize, kSize)) {
    auto texture =
        std::make_shared<Engine::Texture2D>(kSize, kSize, Engine::TextureFormat::RGBAFloat, false, true);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) texture->SetPixel(x, y, InputTexel(x, y));
    texture->SetFilterMode(Engine::FilterMode::Point);
    texture->Apply();
    auto source = Add<KLoadTextureNode>(*graph);
    source->SetCustomTexture(texture);
    node = Add<KTransform2dNode>(*graph);
    node->SetBackgroundColor(KColorParameter(kBackground));
    Link(*graph, *source, *source->outputSlot, *node, *node->inputSlot);
  }

  std::shared_ptr<Engine::Texture2D> Draw(const Settings& s) {
    node->SetOffset(KVector2Parameter(s.offset));
    node->SetRotation(KFloatParameter(s.rotation));
    node->SetScale(KVector2Parameter(s.scale));
    node->SetTilingMode(KTilingModeParameter(s.mode));
    graph->Execute();
    auto pixels = ReadBack(graph->GetMainRT(node->GUID()));
    Engine::EndOfFrame();
    return pixels;
  }

  std::shared_ptr<KGraph> graph;
  std::shared_ptr<KTransform2dNode> node;
};

TEST(Transform2dTest, TheMatrixMapsTheCentredPositionAsTranslationRotationScaleInverted) {
  KTransform2dNode node;
  // The defaults give N alone: [-1, 1] onto [0, 1], exactly.
  const Engine::Matrix4x4 n(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1);
  EXPECT_EQ(node.TransformMatrix(), n);

  const Settings cases[] = {{{100, 0}, 0, {100, 100}},  {{0, 0}, 90, {100, 100}},
                            {{0, 0}, 0, {200, 200}},    {{0, 0}, 0, {50, 50}},
                            {{30, -20}, 37, {150, 80}}, {{-250, 10}, -400, {-100, 30}}};
  for (const Settings& s : cases) {
    node.SetOffset(KVector2Parameter(s.offset));
    node.SetRotation(KFloatParameter(s.rotation));
    node.SetScale(KVector2Parameter(s.scale));
    const Engine::Matrix4x4 m = node.TransformMatrix();
    for (Vector2 p : {Vector2(0, 0), Vector2(1, 1), Vector2(-0.75f, 0.5f), Vector2(0.3f, -1)}) {
      const Vector2 d = p - s.offset / 100.0f;
      const float theta = -s.rotation * 0.017453292f;
      const Vector2 turned(std::cos(theta) * d.x - std::sin(theta) * d.y,
                           std::sin(theta) * d.x + std::cos(theta) * d.y);
      const Vector2 expected = 0.5f * turned / (s.scale / 100.0f) + 0.5f;
      const Engine::Vector4 uv = m * Engine::Vector4(p, 0, 1);
      EXPECT_NEAR(uv.x, expected.x, 1e-5f)
          << "rotation " << s.rotation << " at (" << p.x << ", " << p.y << ")";
      EXPECT_NEAR(uv.y, expected.y, 1e-5f)
          << "rotation " << s.rotation << " at (" << p.x << ", " << p.y << ")";
      EXPECT_EQ(uv.w, 1.0f);
    }
  }
  // No inverse, or no number: the zero matrix, which the shader draws as background.
  node.SetScale(KVector2Parameter({0, 100}));
  EXPECT_EQ(node.TransformMatrix(), Engine::Matrix4x4(0.0f));
  node.SetScale(KVector2Parameter({100, 100}));
  node.SetRotation(KFloatParameter(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(node.TransformMatrix(), Engine::Matrix4x4(0.0f));
}

TEST(Transform2dTest, DrawsTheInputMovedTurnedAndScaledAtBothPrecisions) {
  const Settings cases[] = {
      {},                       // one to one
      {{100, 0}},               // right by half the width
      {{0, 0}, 90},             // a quarter turn counter-clockwise
      {{0, 0}, 0, {200, 200}},  // twice as large about the centre
      {{0, 0}, 0, {50, 50}},    // half as large, repeated
      {{0, 0}, 0, {50, 50}, KTilingMode::None},
      {{12.5f, 0}},  // half a texel right: the edge columns blend across the seam
      {{30, -20}, 37, {150, 80}, KTilingMode::TileX},
      {{0, 0}, 0, {-100, 100}},  // mirrored
  };
  for (bool high : {false, true}) {
    TransformGraph g(high);
    for (const Settings& s : cases) {
      SCOPED_TRACE("offset (" + std::to_string(s.offset.x) + ", " + std::to_string(s.offset.y) +
                   ") rotation " + std::to_string(s.rotation) + " scale (" + std::to_string(s.scale.x) +
                   ", " + std::to_string(s.scale.y) + ") mode " + std::to_string(int(s.mode)) +
                   (high ? " high" : " normal"));
      const auto pixels = g.Draw(s);
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
          EXPECT_TRUE(PixelNear(*pixels, x, y, Expected(s, x, y), Tolerance(high)));
    }
    // The Part's own statements, independent of the formula above.
    const auto moved = g.Draw({{100, 0}});
    const auto turned = g.Draw({{0, 0}, 90});
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        EXPECT_TRUE(PixelNear(*moved, (x + kSize / 2) % kSize, y, InputTexel(x, y), Tolerance(high)));
        EXPECT_TRUE(PixelNear(*turned, x, y, InputTexel(y, kSize - 1 - x), Tolerance(high)));
      }
  }
}

TEST(Transform2dTest, TilingModesRepeatTheirAxesAndSetTheirKeywords) {
  TransformGraph g(false);
  // Moved by half the target up and right: pixel (1, 1) comes from outside on both axes, (1, 5)
  // on x only, (5, 1) on y only, (5, 5) from inside.
  for (KTilingMode mode : {KTilingMode::None, KTilingMode::TileX, KTilingMode::TileY, KTilingMode::TileXY}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const Settings s{{100, 100}, 0, {100, 100}, mode};
    const auto pixels = g.Draw(s);
    const auto material = g.node->GetMaterial();
    const bool x = mode == KTilingMode::TileX || mode == KTilingMode::TileXY;
    const bool y = mode == KTilingMode::TileY || mode == KTilingMode::TileXY;
    EXPECT_EQ(material->IsKeywordEnabled("TILE_X"), x);
    EXPECT_EQ(material->IsKeywordEnabled("TILE_Y"), y);
    EXPECT_TRUE(PixelNear(*pixels, 1, 1, x && y ? InputTexel(5, 5) : kBackground, Tolerance(false)));
    EXPECT_TRUE(PixelNear(*pixels, 1, 5, x ? InputTexel(5, 1) : kBackground, Tolerance(false)));
    EXPECT_TRUE(PixelNear(*pixels, 5, 1, y ? InputTexel(1, 5) : kBackground, Tolerance(false)));
    EXPECT_TRUE(PixelNear(*pixels, 5, 5, InputTexel(1, 1), Tolerance(false)));
  }
  // A stored number that is no mode tiles nothing.
  g.Draw({{100, 100}, 0, {100, 100}, static_cast<KTilingMode>(42)});
  EXPECT_TRUE(g.node->GetMaterial()->ShaderKeywords().empty());
}

TEST(Transform2dTest, AScaleOfZeroOrAValueThatIsNoNumberShowsOnlyTheBackground) {
  for (bool high : {false, true}) {
    TransformGraph g(high);
    for (const Settings& s : {Settings{{0, 0}, 0, {0, 100}}, Settings{{0, 0}, 0, {100, 0}, KTilingMode::None},
                              Settings{{std::numeric_limits<float>::quiet_NaN(), 0}}}) {
      const auto pixels = g.Draw(s);
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) ASSERT_TRUE(PixelNear(*pixels, x, y, kBackground, Tolerance(high)));
    }
  }
}

}  // namespace
}  // namespace KilnTest
