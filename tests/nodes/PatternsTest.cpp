/*
 * Checks the brick, checkerboard and shape nodes, plus the linear gradient's tiling, first through
 * their setters and matrices on the CPU and then through drawn pixels. Each drawing test but the
 * last goes through Draw, which builds a graph, lets a callback add one configured node, executes
 * and reads the result back. Expected values come from a table of heights, from the functions in
 * Formula, or from a second drawing of the same pattern. The last test feeds a node stored JSON
 * instead, to reach values the setters would have clamped.
 */
#include <gtest/gtest.h>

#include <functional>

#include "GeneratorFormulas.h"
#include "NodeTestSupport.h"
#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "graph/KGraphSerializer.h"
#include "nodes/gradients/KGradientLinearNode.h"
#include "nodes/patterns/KBrickNode.h"
#include "nodes/patterns/KCheckerboardNode.h"
#include "nodes/patterns/KShapeNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::Vector2;
using Engine::Vector4;
using Shape = KShapeNode::KShape;

TEST(PatternsTest, SettersClampAsTheirRangesSay) {
  KBrickNode brick;
  brick.SetTiling(KIntParameter(0));
  EXPECT_EQ(brick.Tiling().value, 1);
  brick.SetGapSize(KFloatParameter(1.5f));
  EXPECT_EQ(brick.GapSize().value, 1.0f);
  brick.SetInnerSize(KFloatParameter(-0.2f));
  EXPECT_EQ(brick.InnerSize().value, 0.0f);
  KCheckerboardNode checker;
  checker.SetScale(KIntParameter(0));
  EXPECT_EQ(checker.Scale().value, 1);
  KShapeNode shape;
  // Each component is clamped separately to a minimum of 0.001. The minimum is above zero because
  // the shape matrix divides by the scale.
  shape.SetScale(KVector2Parameter({0, -2}));
  EXPECT_EQ(shape.Scale().value, Vector2(0.001f, 0.001f));
  shape.SetScale(KVector2Parameter({3, 0.5f}));
  EXPECT_EQ(shape.Scale().value, Vector2(3, 0.5f));
  // Unlike the brick's inner size, the shape's is stored as given, even when negative.
  shape.SetInnerSize(KFloatParameter(-3));
  EXPECT_EQ(shape.InnerSize().value, -3.0f);
}

TEST(PatternsTest, TheCellAndShapeMatricesMapAsTheirScalesSay) {
  KBrickNode brick;
  // A new brick node multiplies u by 2 and v by 4, so there are twice as many rows as columns. The
  // matrix is diagonal, so the transpose only lets it be written in row order.
  EXPECT_EQ(brick.UvToCellMatrix(),
            glm::transpose(Engine::Matrix4x4(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1)));
  KShapeNode shape;
  const Engine::Matrix4x4 m = shape.UvToShapeMatrix();
  EXPECT_EQ(m * Vector4(0.5f, 0.5f, 0, 1), Vector4(0, 0, 0, 1));
  for (auto [u, v] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}})
    EXPECT_EQ(m * Vector4(u, v, 0, 1), Vector4(u - 0.5f, v - 0.5f, 0, 1));
  // The matrix moves the middle to the origin and then divides by the scale, so a larger scale
  // gives a larger shape. Corner (1, 1) becomes (0.5, 0.5), then (0.5 / 2, 0.5 / 0.5) = (0.25, 1).
  shape.SetScale(KVector2Parameter({2, 0.5f}));
  EXPECT_EQ(shape.UvToShapeMatrix() * Vector4(1, 1, 0, 1), Vector4(0.25f, 1, 0, 1));
}

/// Draws a generator at size x size and reads its main output back.
std::shared_ptr<Engine::Texture2D> Draw(
    const std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&)>& make, int size, bool high) {
  // The callback must add its node to this graph, because the result is looked up by the node's
  // GUID. The pixels are read before the frame ends and are returned after the graph itself has
  // gone.
  auto graph = MakeGraph(high, size, size);
  auto node = make(*graph);
  graph->Execute();
  auto pixels = ReadBack(graph->GetMainRT(node->GUID()));
  Engine::EndOfFrame();
  return pixels;
}

TEST(PatternsTest, EachShapeHasItsHeightAtTheCentreAcrossTheRadiusAndInTheCorner) {
  // At 65 x 65 pixel 32 is the centre; the columns of row 32 lie at r = 0.49, 0.74 and 0.98.
  struct Row {
    Shape shape;
    std::array<float, 5> centre_half_ring_edge_corner;
  };
  // With r running from 0 at the centre to 1 at the edge, Cone at pixel 48 is 1 - 0.492 = 0.508
  // and Hemisphere is sqrt(1 - 0.492 * 0.492) = 0.870. The corner lies at r = 1.39, so the round
  // shapes are 0 there, while Pyramid goes by the larger of the two axis distances and keeps its
  // edge value of 0.015.
  const Row rows[] = {
      {Shape::Square, {1, 1, 1, 1, 1}},
      {Shape::Disc, {1, 1, 1, 1, 0}},
      {Shape::Hemisphere, {1, 0.870f, 0.674f, 0.175f, 0}},
      {Shape::Cone, {1, 0.508f, 0.262f, 0.015f, 0}},
      {Shape::Paraboloid, {1, 0.758f, 0.455f, 0.031f, 0}},
      {Shape::Bell, {1, 0.512f, 0.159f, 0.001f, 0}},
      {Shape::Thorn, {1, 0.258f, 0.068f, 0, 0}},
      {Shape::Pyramid, {1, 0.508f, 0.262f, 0.015f, 0.015f}},
      {Shape::Brick, {1, 1, 0.523f, 0.031f, 0.031f}},
      {Shape::Torus, {0, 0, 0.999f, 0.345f, 0}},
  };
  // The order must match the five heights in each row, since both are indexed by the same i.
  const std::pair<int, int> points[] = {{32, 32}, {48, 32}, {56, 32}, {0, 32}, {0, 0}};
  for (const Row& row : rows) {
    for (bool high : {false, true}) {
      SCOPED_TRACE(std::string(Engine::EnumName(row.shape)) + (high ? " high" : " normal"));
      const auto pixels = Draw(
          [&](KGraph& g) {
            auto node = Add<KShapeNode>(g);
            node->SetShape(KShapeNode::KShapeParameter(row.shape));
            return node;
          },
          65, high);
      for (std::size_t i = 0; i < 5; ++i) {
        auto [x, y] = points[i];
        EXPECT_NEAR(pixels->GetPixel(x, y).r, row.centre_half_ring_edge_corner[i], 0.0015f + Tolerance(high))
            << "at (" << x << ", " << y << ")";
      }
      // Every pixel is checked for range, not just the five points; a NaN fails too, since it
      // compares false with both bounds.
      for (const Color& c : pixels->GetPixels()) {
        ASSERT_GE(c.r, 0.0f);
        ASSERT_LE(c.r, 1.0f);
      }
    }
  }
}

TEST(PatternsTest, PatternsFollowTheirFormulasAtBothPrecisions) {
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "high" : "normal");
    const auto brick = Draw(
        [](KGraph& g) {
          auto node = Add<KBrickNode>(g);
          node->SetTiling(KIntParameter(3));
          node->SetGapSize(KFloatParameter(0.2f));
          node->SetInnerSize(KFloatParameter(0.4f));
          return node;
        },
        32, high);
    // The colours differ in every channel, alpha included, so a swapped cell or a lost alpha shows
    // up.
    const Color c0(0.2f, 0.4f, 0.6f, 1), c1(1, 0.8f, 0, 0.4f);
    const auto checker = Draw(
        [&](KGraph& g) {
          auto node = Add<KCheckerboardNode>(g);
          node->SetScale(KIntParameter(3));
          node->SetColor0(KColorParameter(c0));
          node->SetColor1(KColorParameter(c1));
          return node;
        },
        32, high);
    const auto stretched = Draw(
        [](KGraph& g) {
          auto node = Add<KShapeNode>(g);
          node->SetShape(KShapeNode::KShapeParameter(Shape::Torus));
          node->SetScale(KVector2Parameter({0.8f, 1.5f}));
          node->SetInnerSize(KFloatParameter(0.3f));
          return node;
        },
        32, high);
    // With 3 cells over 32 pixels, a pixel centre sits at 3 * (2x + 1) / 64 cells. The numerator
    // is odd, so no centre lands on a cell border, where rounding could pick either side.
    for (int y = 0; y < 32; y += 3) {
      for (int x = 0; x < 32; x += 5) {
        const float u = (x + 0.5f) / 32, v = (y + 0.5f) / 32;
        EXPECT_TRUE(PixelNear(*brick, x, y, Color(Formula::Brick(u, v, 3, 0.2f, 0.4f), 0, 0, 1),
                              Tolerance(high) + 1e-5f));
        EXPECT_TRUE(PixelNear(*checker, x, y, Formula::CheckerIsColor0(u, v, 3) ? c0 : c1, Tolerance(high)));
        // The formula takes the shape as a number, 9 for Torus, and a point already centred and
        // divided by the scale, as the node's matrix does it. At x = 0, u is 0.0156 and the
        // point's x is (0.0156 - 0.5) / 0.8 = -0.61.
        const float h = Formula::Shape(9, {(u - 0.5f) / 0.8f, (v - 0.5f) / 1.5f}, 0.3f);
        EXPECT_TRUE(PixelNear(*stretched, x, y, Color(h, 0, 0, 1), Tolerance(high) + 1e-5f));
      }
    }
  }
}

// A pattern tiles when its picture repeated 2 x 2 is the same pattern at twice the count drawn at
// twice the size: the seams then look like the inside.
TEST(PatternsTest, WholeCellCountsTileSeamlessly) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&, int count)> make;
  };
  const Case cases[] = {
      {"brick",
       [](KGraph& g, int count) {
         auto node = Add<KBrickNode>(g);
         node->SetTiling(KIntParameter(count));
         node->SetInnerSize(KFloatParameter(0.5f));
         return node;
       }},
      {"checkerboard",
       [](KGraph& g, int count) {
         auto node = Add<KCheckerboardNode>(g);
         node->SetScale(KIntParameter(count));
         return node;
       }},
      {"linear gradient",
       [](KGraph& g, int count) {
         auto node = Add<KGradientLinearNode>(g);
         node->SetScale(KIntParameter(count));
         node->SetMidPoint(KFloatParameter(0.3f));
         return node;
       }},
  };
  for (const Case& c : cases) {
    for (int count : {1, 3}) {
      SCOPED_TRACE(::testing::Message() << c.name << " x" << count);
      const auto once = Draw([&](KGraph& g) { return c.make(g, count); }, 48, false);
      // Doubling both size and count keeps the pixels per cell equal, so the two pictures line up
      // exactly. Pixel 50 of the large one sits at 2 * count * 50.5 / 96, which is count * 2.5 /
      // 48 plus a whole count: the place of pixel 2 in the small one.
      const auto twice = Draw([&](KGraph& g) { return c.make(g, 2 * count); }, 96, false);
      int differing = 0;
      for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
          if (!Engine::Testing::Near(twice->GetPixel(x, y), once->GetPixel(x % 48, y % 48), 1.5f / 255))
            ++differing;
      EXPECT_EQ(differing, 0);
    }
  }
}

TEST(PatternsTest, AStoredShapeThatIsNoneOfTheTenIsRefused) {
  auto graph = MakeGraph(false, 4, 4);
  auto node = Add<KShapeNode>(*graph);
  // Reading stored data skips the setters' clamping, which is how shape 12 and the scale (0, -1)
  // get into the node. The node's own GUID is written back so its identity in the graph does not
  // change.
  node->ReadStored(Engine::Json::Parse(R"({"guidString":")" + node->GUID().ToString() +
                                       R"(","shape":{"value":12},"scale":{"value":{"x":0,"y":-1}}})"));
  try {
    graph->Execute();
    // Reached only when nothing was thrown; FAIL returns from the test, so the second half does
    // not run.
    FAIL() << "no error";
  } catch (const Engine::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Shape: the stored shape 12 is not one of 0 to 9.");
  }
  // A stored zero or negative scale draws as the smallest scale the setter allows.
  node->SetShape(KShapeNode::KShapeParameter(Shape::Disc));
  graph->Execute();
  const auto pixels = ReadBack(graph->GetMainRT(node->GUID()));
  // In a 4 x 4 target the nearest pixel centres are 0.125 from the middle on each axis. Divided by
  // the smallest scale, 0.001, that is 125, far outside the disc's radius of 0.5, so every pixel
  // is 0.
  for (const Color& c : pixels->GetPixels()) EXPECT_EQ(c.r, 0.0f);
  Engine::EndOfFrame();
}

}  // namespace
}  // namespace KilnTest
