// Emboss, Normal and Warp: setters, what they bind, known slopes and offsets checked at texel
// centres, and that their reads wrap across the edges.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TextureSources.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"
#include "nodes/effects/KEmbossNode.h"
#include "nodes/effects/KNormalNode.h"
#include "nodes/effects/KWarpNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::Vector2;
using Engine::Vector4;

// The flag handed to MakeGraph and Tolerance: false runs a test on an 8-bit graph, true on a float
// one.
constexpr bool kPrecisions[] = {false, true};

// Each setter is tried past an end of its range and read back through its getter. The light angle
// is clamped, not wrapped: 400 is stored as 360, not as 40. For the strength only the lower end is
// pinned; 10 must come back unchanged.
TEST(EffectsTest, SettersClampAsTheKindsSay) {
  struct Case {
    const char* what;
    // A function rather than a value, so that the node is built, set and read only when the loop
    // below reaches its case.
    std::function<float()> stored;
    float expected;
  };
  const Case cases[] = {
      {"light angle 400",
       [] {
         KEmbossNode n;
         n.SetLightAngle(KFloatParameter(400));
         return n.LightAngle().value;
       },
       360},
      {"light angle -30",
       [] {
         KEmbossNode n;
         n.SetLightAngle(KFloatParameter(-30));
         return n.LightAngle().value;
       },
       0},
      {"emboss intensity 1.5",
       [] {
         KEmbossNode n;
         n.SetIntensity(KFloatParameter(1.5f));
         return n.Intensity().value;
       },
       1},
      {"warp intensity -0.2",
       [] {
         KWarpNode n;
         n.SetIntensity(KFloatParameter(-0.2f));
         return n.Intensity().value;
       },
       0},
      {"normal strength -1",
       [] {
         KNormalNode n;
         n.SetStrength(KFloatParameter(-1));
         return n.Strength().value;
       },
       0},
      {"normal strength 10",
       [] {
         KNormalNode n;
         n.SetStrength(KFloatParameter(10));
         return n.Strength().value;
       },
       10},
  };
  for (const Case& c : cases) EXPECT_EQ(c.stored(), c.expected) << c.what;
}

// Execute fills the material, so the uniforms are read only after it has run. The first round pins
// the defaults: angle 0 as the direction (1, 0), intensity 0.1, white highlight and black shadow.
// No input is linked, since only the bindings matter here.
TEST(EffectsTest, EmbossBindsItsLightAsADirectionAndItsColours) {
  auto graph = MakeGraph(false, 4, 4);
  auto emboss = Add<KEmbossNode>(*graph);
  graph->Execute();
  // This reference is read again after each later Execute, so the test relies on the node keeping
  // one material object for its lifetime.
  const auto& material = *emboss->GetMaterial();
  using K = KEmbossNode::KConst;
  EXPECT_EQ(material.GetVector(K::LIGHT_DIRECTION), Vector4(1, 0, 0, 0));
  EXPECT_EQ(material.GetFloat(Engine::Shader::PropertyToID(KEmbossNode::IntensityRow.uniform)), 0.1f);
  EXPECT_EQ(material.GetColor(Engine::Shader::PropertyToID(KEmbossNode::HighlightColorRow.uniform)),
            Color::White());
  EXPECT_EQ(material.GetColor(Engine::Shader::PropertyToID(KEmbossNode::ShadowColorRow.uniform)),
            Color::Black());

  // The direction is (cos, sin) of the angle, counted from the right towards up. At 225 degrees
  // both parts are -0.7071. The setter keeps 360 as it is, so it must bind the same direction as
  // 0, but only nearly, because the sine of a rounded full turn is not exactly 0.
  for (auto [degrees, direction] : {std::pair{360.0f, Vector2(1, 0)},
                                    {90.0f, Vector2(0, 1)},
                                    {225.0f, Vector2(-0.70710678f, -0.70710678f)}}) {
    emboss->SetLightAngle(KFloatParameter(degrees));
    graph->Execute();
    const Vector4 bound = material.GetVector(K::LIGHT_DIRECTION);
    EXPECT_NEAR(bound.x, direction.x, 1e-6f) << degrees;
    EXPECT_NEAR(bound.y, direction.y, 1e-6f) << degrees;
    EXPECT_EQ(Vector2(bound.z, bound.w), Vector2(0, 0));
  }
  Engine::EndOfFrame();
}

// Each output pixel is checked against EmbossReference, worked out on the CPU from the same
// functions that paint the two input pictures.
TEST(EffectsTest, EmbossLightsSlopesFacingTheLightAndShadesTheOthers) {
  struct Case {
    float degrees, intensity;
    Color highlight, shadow;
  };
  // The angles cover three axis directions and a diagonal. The colours differ from case to case,
  // in alpha too, so a highlight taken for a shadow or a dropped channel shows up.
  const Case cases[] = {
      {0, 0.1f, Color::White(), Color::Black()},
      {90, 0.5f, Color(1, 0.8f, 0.2f, 1), Color(0, 0, 0.4f, 1)},
      {180, 1, Color(1, 1, 1, 0.6f), Color(0.2f, 0, 0, 0.2f)},
      {315, 0.3f, Color::White(), Color::Black()},
  };
  // Heights rising to the right and, more gently, upward; across the edges they drop back.
  auto height = [](int x, int y) { return Color((10.0f * x + 6.0f * y) / 255, 0, 0, 1); };
  for (const Case& c : cases) {
    for (bool high : kPrecisions) {
      SCOPED_TRACE(::testing::Message()
                   << c.degrees << " degrees, intensity " << c.intensity << (high ? ", float" : ", 8-bit"));
      auto graph = MakeGraph(high, 16, 16);
      auto main = PictureSource(*graph, 16, 16, CoordTexel);
      // Heights are whole multiples of 1/255 and peak at (150 + 90) / 255 = 240 / 255 in the top
      // right texel. They therefore never saturate, and 8 bits can hold them without rounding.
      auto heights = PictureSource(*graph, 16, 16, height);
      auto emboss = Add<KEmbossNode>(*graph);
      Link(*graph, *main, *main->outputSlot, *emboss, *emboss->mainTextureSlot);
      Link(*graph, *heights, *heights->outputSlot, *emboss, *emboss->heightMapSlot);
      emboss->SetLightAngle(KFloatParameter(c.degrees));
      emboss->SetIntensity(KFloatParameter(c.intensity));
      emboss->SetHighlightColor(KColorParameter(c.highlight));
      emboss->SetShadowColor(KColorParameter(c.shadow));
      const auto pixels = ExecuteAndRead(*graph, *emboss);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          const Color expected = EmbossReference(CoordTexel(x, y), HeightSlope(height, 16, 16, x, y),
                                                 c.degrees, c.intensity, c.highlight, c.shadow);
          // EXPECT rather than ASSERT, so that one run lists every pixel that is off; the pattern
          // of failures tells an edge problem from a wrong slope.
          EXPECT_TRUE(PixelNear(*pixels, x, y, expected, Tolerance(high) + 1e-5f)) << x << ", " << y;
        }
    }
  }
}

// Two slopes worked out by hand, one per axis, which fix the signs without leaning on
// NormalReference. Both are read well inside the picture, because the ramps fall back to 0 across
// the edge and the slope there is a different one.
TEST(EffectsTest, NormalOfAKnownSlopeInTheOpenGlConvention) {
  // A height rising by 1 across the texture width: a 45 degree slope at strength 1.
  auto graph = MakeGraph(true, 16, 16);
  auto ramp = PictureSource(*graph, 16, 16, [](int x, int) { return Color(x / 16.0f, 0, 0, 1); });
  auto normal = Add<KNormalNode>(*graph);
  Link(*graph, *ramp, *ramp->outputSlot, *normal, *normal->inputSlot);
  // A component n is stored as n * 0.5 + 0.5, so -0.7071 reads as 0.1464, 0 as 0.5 and 0.7071 as
  // 0.8536.
  const auto pixels = ExecuteAndRead(*graph, *normal);
  // n = (-1, 0, 1) / sqrt 2: facing left, away from the rise.
  EXPECT_TRUE(PixelNear(*pixels, 5, 7, Color(0.14644661f, 0.5f, 0.85355339f, 1), 1e-6f));

  // Rising upward the surface faces down the picture: green below a half.
  auto up = MakeGraph(true, 16, 16);
  // This ramp rises by only 1/2 over the height of the picture (16 steps of 1/32). Strength 2
  // brings it back to a slope of 1, so the expected numbers are those of the first ramp with red
  // and green swapped, and the strength is shown to scale the slope.
  auto upRamp = PictureSource(*up, 16, 16, [](int, int y) { return Color(y / 32.0f, 0, 0, 1); });
  auto upNormal = Add<KNormalNode>(*up);
  Link(*up, *upRamp, *upRamp->outputSlot, *upNormal, *upNormal->inputSlot);
  upNormal->SetStrength(KFloatParameter(2));
  EXPECT_TRUE(
      PixelNear(*ExecuteAndRead(*up, *upNormal), 9, 4, Color(0.5f, 0.14644661f, 0.85355339f, 1), 1e-6f));
}

TEST(EffectsTest, NormalFollowsTheSlopesOfItsHeightMap) {
  struct Case {
    const char* what;
    TexelFunction height;
    float strength;
  };
  // With strength 0 the heights must drop out altogether, so noise has to give the same flat
  // normal as a constant height.
  const Case cases[] = {
      {"flat", [](int, int) { return Color(0.4f, 0, 0, 1); }, 3},
      {"no strength", [](int x, int y) { return Color(Scrambled(x, y, 1), 0, 0, 1); }, 0},
      {"a slope in x and y", [](int x, int y) { return Color((9.0f * x + 4.0f * y) / 255, 0, 0, 1); }, 1},
      {"noise, strong", [](int x, int y) { return Color(Scrambled(x, y, 2), 0, 0, 1); }, 4},
      {"noise, gentle", [](int x, int y) { return Color(Scrambled(x, y, 3), 0, 0, 1); }, 0.05f},
  };
  for (const Case& c : cases) {
    for (bool high : kPrecisions) {
      SCOPED_TRACE(std::string(c.what) + (high ? ", float" : ", 8-bit"));
      auto graph = MakeGraph(high, 16, 16);
      auto heights = PictureSource(*graph, 16, 16, c.height);
      auto normal = Add<KNormalNode>(*graph);
      Link(*graph, *heights, *heights->outputSlot, *normal, *normal->inputSlot);
      normal->SetStrength(KFloatParameter(c.strength));
      const auto pixels = ExecuteAndRead(*graph, *normal);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          EXPECT_TRUE(PixelNear(*pixels, x, y,
                                NormalReference(HeightSlope(c.height, 16, 16, x, y), c.strength),
                                Tolerance(high) + 1e-6f))
              << x << ", " << y;
    }
  }
  // Flat is (0.5, 0.5, 1) exactly.
  auto graph = MakeGraph(true, 4, 4);
  // Nothing is linked, so this also pins what an unconnected input gives. 0.5 and 1 are exact in
  // binary, which is why EXPECT_EQ can stand here without a tolerance.
  auto normal = Add<KNormalNode>(*graph);
  EXPECT_EQ(ExecuteAndRead(*graph, *normal)->GetPixel(2, 1), Color(0.5f, 0.5f, 1, 1));
}

// The square of 1e38 is far beyond the largest 32-bit float, about 3.4e38, so a plain
// normalisation would run into infinity. The normals must still be finite, of length 1 and without
// a z part. This needs a slope at every texel, which the noise supplies; a level texel would point
// straight out instead.
TEST(EffectsTest, AHugeStoredStrengthGivesNormalsInThePlaneOfThePicture) {
  auto graph = MakeGraph(true, 8, 8);
  auto heights = PictureSource(*graph, 8, 8, [](int x, int y) { return Color(Scrambled(x, y, 4), 0, 0, 1); });
  auto normal = Add<KNormalNode>(*graph);
  // The value comes in as stored JSON, not through SetStrength.
  normal->ReadStored(Engine::Json::Parse(R"({"strength": {"value": 1e38}})"));
  Link(*graph, *heights, *heights->outputSlot, *normal, *normal->inputSlot);
  for (const Color& p : ExecuteAndRead(*graph, *normal)->GetPixels()) {
    // Undoes the 0 to 1 encoding, giving components from -1 to 1.
    const Engine::Vector3 n = 2.0f * Engine::Vector3(p.r, p.g, p.b) - 1.0f;
    // One test covers all three components, as an infinity or NaN in any of them makes the sum
    // non-finite. It asserts, so the length is not checked on such values.
    ASSERT_TRUE(std::isfinite(n.x + n.y + n.z));
    EXPECT_NEAR(glm::length(n), 1, 1e-5f);
    EXPECT_NEAR(n.z, 0, 1e-5f);
  }
}

// The offset is (red, green) - 0.5, times the intensity, as a fraction of the picture's size. Red
// 1 at intensity 0.5 gives 0.25, which is two texels of a width of 8. Blue and alpha play no part,
// though the third case sets them.
TEST(EffectsTest, WarpLooksAsideByTheVectorMapAcrossTheEdges) {
  struct Case {
    Color vector;
    float intensity;
  };
  const Case cases[] = {
      {Color(0.5f, 0.5f, 0, 1), 1},            // no displacement
      {Color(1, 0.5f, 0, 1), 0.5f},            // two texels right
      {Color(0, 1, 0.3f, 0.2f), 1},            // half the width left, half the height up
      {Color(1, 0, 0, 1), 1.0f / 16},          // a quarter texel right and down: between texels
      {Color(0.8f, 76 / 255.0f, 0, 1), 0.7f},  // anywhere
  };
  for (const Case& c : cases) {
    for (bool high : kPrecisions) {
      SCOPED_TRACE(::testing::Message()
                   << c.vector << " times " << c.intensity << (high ? ", float" : ", 8-bit"));
      // Width and height differ so that an offset scaled by the wrong side shows: 0.25 is two
      // texels across but only one up.
      auto graph = MakeGraph(high, 8, 4);
      auto main = PatternSource(*graph, 8, 4);
      auto vectors = SolidColor(*graph, c.vector);
      auto warp = Add<KWarpNode>(*graph);
      Link(*graph, *main, *main->outputSlot, *warp, *warp->mainTextureSlot);
      Link(*graph, *vectors, *vectors->outputSlot, *warp, *warp->vectorMapSlot);
      warp->SetIntensity(KFloatParameter(c.intensity));
      const auto pixels = ExecuteAndRead(*graph, *warp);
      // An 8-bit vector map holds its channels to the nearest step.
      auto stored = [&](float channel) { return high ? channel : std::round(channel * 255) / 255; };
      // The vector map is one solid colour, so a single offset serves all pixels. At 8 bits 0.5 is
      // held as 128 / 255, so even the case without displacement shifts by about 0.002 of the
      // width, and the expectation has to follow.
      const Vector2 offset = (Vector2(stored(c.vector.r), stored(c.vector.g)) - 0.5f) * c.intensity;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
          // Sampling starts from the texel centre, where a zero offset returns the texel itself.
          // Coordinates may leave 0 to 1: x = 7 with offset 0.25 gives 1.1875, which wraps to
          // 0.1875, the centre of texel 1.
          const Color expected =
              RepeatBilinear(PatternTexel, 8, 4, (x + 0.5f) / 8 + offset.x, (y + 0.5f) / 4 + offset.y);
          EXPECT_TRUE(PixelNear(*pixels, x, y, expected, Tolerance(high) + 1e-5f)) << x << ", " << y;
        }
    }
  }
}

// The RRR float tells whether the main texture is gray. It must be 1 for a gray main input, whose
// value then fills red, green and blue with alpha 1, and it must not react to a gray vector map.
TEST(EffectsTest, WarpWidensAGrayMainTextureAndIgnoresAGrayVectorMap) {
  auto graph = MakeGraph(true, 4, 4);
  auto warp = Add<KWarpNode>(*graph);
  auto gray = Add<KGrayFillNode>(*graph);
  auto mainEdge = Link(*graph, *gray, *gray->outputSlot, *warp, *warp->mainTextureSlot);
  graph->Execute();
  EXPECT_EQ(warp->GetMaterial()->GetFloat(KWarpNode::KConst::RRR), 1.0f);
  const float g = 51 / 255.0f;
  EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(warp->GUID())), 1, 1, Color(g, g, g, 1), 1e-6f));

  // The old edge goes first, so that the colour source is the only one on the main slot. The float
  // was 1 until now, so reading 0 below also proves that Execute writes it anew.
  graph->GraphData()->RemoveEdges({mainEdge->GUID()});
  auto rgba = SolidColor(*graph);
  Link(*graph, *rgba, *rgba->outputSlot, *warp, *warp->mainTextureSlot);
  Link(*graph, *gray, *gray->outputSlot, *warp, *warp->vectorMapSlot);
  graph->Execute();
  EXPECT_EQ(warp->GetMaterial()->GetFloat(KWarpNode::KConst::RRR), 0.0f);
  Engine::EndOfFrame();
}

/// A node kind's output for two pictures, the second the first moved by (dx, dy) with wrapping:
/// an effect that reads across the edges moves its output by the same amount, seams included.
void ExpectMovingTheInputsMovesTheOutput(const std::function<std::shared_ptr<KAbstractTextureNode>(
                                             KGraph&, const std::shared_ptr<KAbstractTextureNode>&)>& build,
                                         bool high) {
  // The two shifts differ, so an effect that mixed up x and y would not pass.
  constexpr int kSize = 16, dx = 5, dy = 3;
  auto picture = [](int x, int y) {
    return Color(Scrambled(x, y, 7), Scrambled(x, y, 8), Scrambled(x, y, 9), 1);
  };
  // Texel (5, 3) of the moved picture is texel (0, 0) of the first. Wrap is needed because x - dx
  // goes negative: x = 2 reads column 13.
  auto moved = [&](int x, int y) { return picture(Wrap(x - dx, kSize), Wrap(y - dy, kSize)); };
  auto run = [&](const TexelFunction& texels) {
    // Each run has a graph of its own, so nothing carries over from the first picture to the
    // second.
    auto graph = MakeGraph(high, kSize, kSize);
    auto node = build(*graph, PictureSource(*graph, kSize, kSize, texels));
    return ExecuteAndRead(*graph, *node);
  };
  const auto still = run(picture);
  const auto shifted = run(moved);
  // The seam between columns 15 and 0 of the first output lies between columns 4 and 5 of the
  // second, well inside the picture. A node that clamped at the edges would differ there.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      // At 8 bits a lookup that moves by a rounding error may land one step over.
      EXPECT_TRUE(PixelNear(*shifted, x, y, still->GetPixel(Wrap(x - dx, kSize), Wrap(y - dy, kSize)),
                            high ? 1e-5f : 1.0f / 255 + 1e-5f))
          << x << ", " << y;
}

TEST(EffectsTest, EmbossNormalAndWarpReadAcrossTheEdgesSoTilesStayTiles) {
  for (bool high : kPrecisions) {
    SCOPED_TRACE(high ? "float" : "8-bit");
    {
      SCOPED_TRACE("Emboss");
      ExpectMovingTheInputsMovesTheOutput(
          [](KGraph& g, const std::shared_ptr<KAbstractTextureNode>& source) {
            // One source feeds both inputs, so picture and heights move together; moving only one
            // would not simply move the output. The angle of 30 degrees brings both slope
            // directions into play.
            auto emboss = Add<KEmbossNode>(g);
            Link(g, *source, *source->GetMainOutputSlot(), *emboss, *emboss->mainTextureSlot);
            Link(g, *source, *source->GetMainOutputSlot(), *emboss, *emboss->heightMapSlot);
            emboss->SetLightAngle(KFloatParameter(30));
            emboss->SetIntensity(KFloatParameter(0.05f));
            return emboss;
          },
          high);
    }
    {
      SCOPED_TRACE("Normal");
      ExpectMovingTheInputsMovesTheOutput(
          [](KGraph& g, const std::shared_ptr<KAbstractTextureNode>& source) {
            auto normal = Add<KNormalNode>(g);
            Link(g, *source, *source->GetMainOutputSlot(), *normal, *normal->inputSlot);
            normal->SetStrength(KFloatParameter(0.2f));
            return normal;
          },
          high);
    }
    {
      SCOPED_TRACE("Warp");
      ExpectMovingTheInputsMovesTheOutput(
          [](KGraph& g, const std::shared_ptr<KAbstractTextureNode>& source) {
            auto warp = Add<KWarpNode>(g);
            Link(g, *source, *source->GetMainOutputSlot(), *warp, *warp->mainTextureSlot);
            // The picture warps itself, its red and green acting as offsets. At intensity 0.6
            // these reach up to 0.3 of the width, 4.8 of 16 texels, so lookups near the border can
            // cross it.
            Link(g, *source, *source->GetMainOutputSlot(), *warp, *warp->vectorMapSlot);
            warp->SetIntensity(KFloatParameter(0.6f));
            return warp;
          },
          high);
    }
  }
}

}  // namespace
}  // namespace KilnTest
