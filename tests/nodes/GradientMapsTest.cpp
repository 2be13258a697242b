// Gradient Map and Gradient Map Dynamic: the lookup texture, the texel-centred lookup with its
// wrap modes, the pass of each axis and the Gray flag of the Gradient input.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TextureSources.h"
#include "engine/gpu/Material.h"
#include "nodes/maps/KGradientMapDynamicNode.h"
#include "nodes/maps/KGradientMapNode.h"
#include "rendering/KUtilities.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::TextureWrapMode;

// False stands for the 8-bit graph and true for the float graph. The tests that loop over both
// build a new graph for each, so that no texture or material carries over.
constexpr bool kPrecisions[] = {false, true};

/// Red at 0, green at 0.5, blue at 1; alpha from 1 to 0.5.
Engine::Gradient ThreeKeys() {
  // The alpha keys stand at 0 and 1 alone, so alpha falls straight through the middle colour key.
  // At 0.25 the gradient is (0.5, 0.5, 0) with alpha 0.875, at 0.5 it is green with alpha 0.75.
  Engine::Gradient g;
  g.SetKeys({{Color(1, 0, 0, 1), 0}, {Color(0, 1, 0, 1), 0.5f}, {Color(0, 0, 1, 1), 1}}, {{1, 0}, {0.5f, 1}});
  return g;
}

// Scale may be zero or negative and is stored as given, while a slice outside 0 to 1 is stored as
// the nearer bound.
TEST(GradientMapsTest, SettersKeepScaleAsGivenAndClampTheSlice) {
  struct Case {
    const char* what;
    // A function instead of a value, so that one table can hold cases of two node classes. Each
    // call makes a fresh node, sets it and reads the value back.
    std::function<float()> stored;
    float expected;
  };
  const Case cases[] = {
      {"scale 0",
       [] {
         KGradientMapNode n;
         n.SetScale(KFloatParameter(0));
         return n.Scale().value;
       },
       0},
      {"scale -3",
       [] {
         KGradientMapNode n;
         n.SetScale(KFloatParameter(-3));
         return n.Scale().value;
       },
       -3},
      {"slice 1.7",
       [] {
         KGradientMapDynamicNode n;
         n.SetSlice(KFloatParameter(1.7f));
         return n.Slice().value;
       },
       1},
      {"slice -0.1",
       [] {
         KGradientMapDynamicNode n;
         n.SetSlice(KFloatParameter(-0.1f));
         return n.Slice().value;
       },
       0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.stored(), c.expected) << c.what;
}

// A new node stores no gradient. Its first execution fills in black to white, and from then on
// that gradient is written with the node.
TEST(GradientMapsTest, AFreshNodeLooksUpBlackToWhiteAndKeepsThatGradientOnceExecuted) {
  auto graph = MakeGraph(true, 4, 4);
  auto map = Add<KGradientMapNode>(*graph);
  Engine::Json::Value stored;
  map->WriteStored(stored);
  EXPECT_TRUE(stored["gradient"]["value"].is_null());

  graph->Execute();
  map->WriteStored(stored);
  Engine::Json::Value blackToWhite;
  // Both sides go through the same codec, so the comparison is of the written form, keys included.
  Engine::Json::Codec<Engine::Gradient>::Write(blackToWhite, KUtilities::CreateLinearBWGradient());
  EXPECT_EQ(stored["gradient"]["value"], blackToWhite);

  auto lookup = map->CreateGradientTex();
  EXPECT_EQ(lookup->GetPixel(0, 0), Color(0, 0, 0, 1));
  EXPECT_EQ(lookup->GetPixel(1023, 0), Color(1, 1, 1, 1));
  Engine::EndOfFrame();
}

// Texel i holds the gradient at i / 1023, not i / 1024. That way texel 0 is exactly position 0 and
// texel 1023 exactly position 1, and both end keys are in the texture.
TEST(GradientMapsTest, TheLookupSamplesTheGradientAtIOver1023AndTakesTheWrapMode) {
  KGradientMapNode map;
  map.SetGradient(KGradientParameter(ThreeKeys()));
  const Engine::Gradient g = ThreeKeys();
  for (auto [number, mode] : {std::pair{0, TextureWrapMode::Repeat},
                              {1, TextureWrapMode::Clamp},
                              {2, TextureWrapMode::Mirror},
                              {3, TextureWrapMode::MirrorOnce}}) {
    // The mode is set from its number and checked below against its name, so renumbering the enum
    // would fail here.
    map.SetWrapMode(KTextureWrapModeParameter(static_cast<TextureWrapMode>(number)));
    auto lookup = map.CreateGradientTex();
    EXPECT_EQ(lookup->Width(), 1024);
    EXPECT_EQ(lookup->Height(), 1);
    EXPECT_EQ(lookup->Format(), Engine::TextureFormat::RGBAFloat);
    EXPECT_TRUE(lookup->IsLinear());
    EXPECT_EQ(lookup->MipmapCount(), 1);
    EXPECT_EQ(lookup->FilterMode(), Engine::FilterMode::Bilinear);
    EXPECT_EQ(lookup->WrapMode(), mode);
    // 511 and 512 straddle the green key: they sit at about 0.4995 and 0.5005, one on each side of
    // the change of slope at 0.5.
    for (int i : {0, 1, 300, 511, 512, 1000, 1023})
      EXPECT_EQ(lookup->GetPixel(i, 0), g.Evaluate(i / 1023.0f)) << i;
    Engine::Object::DestroyImmediate(lookup);
  }
}

// An execution makes a new lookup texture which must outlive the draw but not the frame. The test
// follows one such texture through EndOfFrame and checks that the number of live textures does not
// grow.
TEST(GradientMapsTest, EachExecutionHandsItsLookupToDeferredDestruction) {
  auto graph = MakeGraph(false, 4, 4);
  auto map = Add<KGradientMapNode>(*graph);
  graph->Execute();
  Engine::EndOfFrame();
  // The baseline is taken after a full execution and the end of its frame, so what the first run
  // creates and keeps is already counted.
  const int textures = Engine::Texture::LiveGpuTextureCount();
  graph->Execute();
  // Holding the pointer keeps the C++ object, so it can still be asked whether it is destroyed
  // after the frame has ended.
  auto lookup = map->GetMaterial()->GetTexture(KGradientMapNode::KConst::GRADIENT_TEX);
  ASSERT_NE(lookup, nullptr);
  EXPECT_FALSE(lookup->IsDestroyed());  // alive for the rest of the frame
  Engine::EndOfFrame();
  EXPECT_TRUE(lookup->IsDestroyed());
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), textures);
}

/// Where the shader reads the lookup for gray `t`: the texel-centred coordinate, wrapped as the
/// sampler wraps it, as a position along the gradient.
float LookupPosition(float t, TextureWrapMode mode) {
  // Gray 0 lands on the centre of texel 0 (0.5 / 1024) and gray 1 on the centre of texel 1023
  // (1023.5 / 1024). Without the half texel, Repeat would blend the two ends of the gradient at
  // gray 0.
  const float u = (t * 1023 + 0.5f) / 1024;
  float w = u;
  // The period is 1024 texels, not 1023, so the result is slightly less than the fraction of t.
  // Gray 178 at scale 2 gives t = 1.3961 and u = 1.3952, which wraps to 0.3952 and ends as
  // position 0.3951.
  if (mode == TextureWrapMode::Repeat) w = u - std::floor(u);
  // Mirror repeats every 2 units: m lies in 0 to 2 and its second half runs backwards. The same u
  // = 1.3952 becomes 0.6048, which is position 0.6049.
  if (mode == TextureWrapMode::Mirror) {
    const float m = u - 2 * std::floor(u / 2);
    w = m > 1 ? 2 - m : m;
  }
  // This turns the coordinate back into a position and also does the work of Clamp: t = 1.6 ends
  // at 1 and t = -0.5 at 0. Near a Repeat seam the sampler would blend the last and first texel,
  // which this does not model. The grays tested with Repeat stay clear of it.
  return std::clamp(w * 1024 - 0.5f, 0.0f, 1023.0f) / 1023;
}

TEST(GradientMapsTest, TheGrayValueTimesScaleIsThePositionAlongTheGradientEndKeysExactly) {
  struct Case {
    float scale;
    TextureWrapMode wrap;
    int gray[4];  // in 255ths
  };
  // Whole steps of 1/255, which 8-bit inputs hold exactly.
  const Case cases[] = {
      {1, TextureWrapMode::Clamp, {0, 255, 51, 191}},   {2, TextureWrapMode::Clamp, {204, 102, 255, 0}},
      {-1, TextureWrapMode::Clamp, {128, 0, 255, 51}},  {2, TextureWrapMode::Repeat, {77, 178, 51, 230}},
      {2, TextureWrapMode::Mirror, {77, 178, 51, 230}},
  };

  // The scale is applied before the wrap. Gray 102 at scale 2 gives 0.8, three fifths of the way
  // from green to blue, hence (0, 0.4, 0.6) with alpha 0.6. With scale -1, every gray above 0
  // falls below the range and clamps to the red end.
  const Engine::Gradient g = ThreeKeys();
  for (const Case& c : cases) {
    for (bool high : kPrecisions) {
      SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " wrap " << static_cast<int>(c.wrap)
                                        << (high ? ", float" : ", 8-bit"));
      auto graph = MakeGraph(high, 4, 1);
      auto gray = PictureSource(*graph, 4, 1, [&](int x, int) { return Color(c.gray[x] / 255.0f, 0, 0, 1); });
      auto map = Add<KGradientMapNode>(*graph);
      Link(*graph, *gray, *gray->outputSlot, *map, *map->inputSlot);
      map->SetGradient(KGradientParameter(g));
      map->SetScale(KFloatParameter(c.scale));
      map->SetWrapMode(KTextureWrapModeParameter(c.wrap));
      const auto pixels = ExecuteAndRead(*graph, *map);
      for (int x = 0; x < 4; ++x) {
        const float t = c.gray[x] / 255.0f;
        // Between lookup texels the filter interpolates the gradient's straight pieces.
        EXPECT_TRUE(PixelNear(*pixels, x, 0, g.Evaluate(LookupPosition(t * c.scale, c.wrap)),
                              Tolerance(high) + 1e-4f))
            << "gray " << t;
      }
    }
  }
  // The ends are the end keys exactly.
  auto graph = MakeGraph(true, 2, 1);
  auto gray = PictureSource(*graph, 2, 1, [](int x, int) { return Color(static_cast<float>(x), 0, 0, 1); });
  auto map = Add<KGradientMapNode>(*graph);
  Link(*graph, *gray, *gray->outputSlot, *map, *map->inputSlot);
  map->SetGradient(KGradientParameter(g));
  const auto pixels = ExecuteAndRead(*graph, *map);
  // Compared without a tolerance: grays 0 and 1 hit texel centres, so the filter mixes in no
  // neighbour. The 0.5 alpha at the far end comes from the last alpha key.
  EXPECT_EQ(pixels->GetPixel(0, 0), Color(1, 0, 0, 1));
  EXPECT_EQ(pixels->GetPixel(1, 0), Color(0, 0, 1, 0.5f));
}

// The gray of the main texture moves along the chosen axis of the gradient texture and the slice
// picks the row or column. Both span texel centres, from the first to the last.
TEST(GradientMapsTest, DynamicReadsARowOrAColumnOfTheGradientFromItsFirstToItsLastTexel) {
  struct Case {
    KAxis axis;
    // For Horizontal it picks among 4 rows, so 1/3 is row 1. For Vertical it picks among 8
    // columns, so 4/7 is column 4.
    float slice;
  };
  const Case cases[] = {{KAxis::Horizontal, 0},     {KAxis::Horizontal, 1.0f / 3}, {KAxis::Horizontal, 1},
                        {KAxis::Vertical, 0},       {KAxis::Vertical, 4.0f / 7},   {KAxis::Vertical, 1},
                        {static_cast<KAxis>(7), 1}, {static_cast<KAxis>(-2), 0.5f}};
  // Gray steps of 1/255 at every pixel, 0 and 1 among them.
  auto gray = [](int x, int y) {
    // The sum is 10 at pixel (7, 3) alone, which gets gray 1. The largest of the other values is
    // 230/255, at (7, 2).
    return x + y == 0 ? 0.0f : x + y == 10 ? 1.0f : (30.0f * x + 10.0f * y) / 255;
  };
  for (const Case& c : cases) {
    for (bool high : kPrecisions) {
      SCOPED_TRACE(::testing::Message() << "axis " << static_cast<int>(c.axis) << " slice " << c.slice
                                        << (high ? ", float" : ", 8-bit"));
      auto graph = MakeGraph(high, 8, 4);
      auto main = PictureSource(*graph, 8, 4, [&](int x, int y) { return Color(gray(x, y), 0, 0, 1); });
      auto gradient = PatternSource(*graph, 8, 4);
      auto map = Add<KGradientMapDynamicNode>(*graph);
      Link(*graph, *main, *main->outputSlot, *map, *map->mainTextureSlot);
      Link(*graph, *gradient, *gradient->outputSlot, *map, *map->gradientSlot);
      map->SetAxis(KAxisParameter(c.axis));
      map->SetSlice(KFloatParameter(c.slice));
      // Errors left by earlier calls are dropped first, so that the check after the draw reports
      // this draw's own.
      ClearGlErrors();
      const auto pixels = ExecuteAndRead(*graph, *map);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      // An axis number that names neither draws as the nearer one.
      const bool vertical = static_cast<int>(c.axis) >= 1;
      // Axis 7 must draw with pass 1 and axis -2 with pass 0. An unclamped number would ask the
      // shader for a pass that neither axis has.
      EXPECT_EQ(map->Pass(), vertical ? 1 : 0);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
          // The pattern is affine, so the bilinear lookup between texels is the pattern at the
          // fractional texel; the filter rounds its weight to 1/256 of a step.
          const Color expected = vertical ? PatternColor(c.slice * 7, gray(x, y) * 3)
                                          : PatternColor(gray(x, y) * 7, c.slice * 3);
          // The added allowance is one filter weight step, 1/256, of a texel difference of 40/255:
          // about 0.0006.
          EXPECT_TRUE(PixelNear(*pixels, x, y, expected, Tolerance(high) + 40.0f / 255 / 256))
              << x << ", " << y;
        }
    }
  }
}

// The RRR keyword tells the shader that the gradient is single-channel. It must follow the
// Gradient input, not the main texture.
TEST(GradientMapsTest, DynamicFlagsAGrayGradientWhateverFeedsTheMainTexture) {
  auto graph = MakeGraph(true, 4, 4);
  auto map = Add<KGradientMapDynamicNode>(*graph);
  auto gray = Add<KGrayFillNode>(*graph);
  auto rgba = SolidColor(*graph);
  // An RGBA main texture, a Gray gradient: flagged.
  auto mainEdge = Link(*graph, *rgba, *rgba->outputSlot, *map, *map->mainTextureSlot);
  // The edges are kept because their GUIDs are needed to unlink them before the inputs are
  // swapped.
  auto gradientEdge = Link(*graph, *gray, *gray->outputSlot, *map, *map->gradientSlot);
  graph->Execute();
  EXPECT_TRUE(map->GetMaterial()->IsKeywordEnabled("RRR"));
  // A Gray main texture, an RGBA gradient: not flagged.
  graph->GraphData()->RemoveEdges({mainEdge->GUID(), gradientEdge->GUID()});
  Link(*graph, *gray, *gray->outputSlot, *map, *map->mainTextureSlot);
  Link(*graph, *rgba, *rgba->outputSlot, *map, *map->gradientSlot);
  graph->Execute();
  // The node and its material are the same as before, so a keyword that was set but not cleared
  // would show up here.
  EXPECT_FALSE(map->GetMaterial()->IsKeywordEnabled("RRR"));
  Engine::EndOfFrame();
}

}  // namespace
}  // namespace KilnTest
