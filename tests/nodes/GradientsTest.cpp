/*
 * Checks the gradient nodes in stages: what their setters store, what an execution binds to their
 * materials, and what pixels they draw. A test adds nodes to a small graph, executes it, and only
 * then looks at the materials or reads back the main texture. Pixels are compared with the CPU
 * ramps in Formula, evaluated at pixel centres, so the expected values do not come from the
 * shaders under test. The last test brings a gradient's two points together, where dividing by
 * their distance would break down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "GeneratorFormulas.h"
#include "NodeTestSupport.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"
#include "nodes/gradients/KGradientAngularNode.h"
#include "nodes/gradients/KGradientAxialNode.h"
#include "nodes/gradients/KGradientLinearNode.h"
#include "nodes/gradients/KGradientRadialNode.h"

namespace KilnTest {
namespace {

using Engine::Matrix4x4;
using Engine::Vector2;
using Engine::Vector4;

// Treats p as a point: w = 1 lets the matrix's translation apply. The result is not divided by w,
// which is right for affine matrices like the ones tested here.
Vector2 Map(const Matrix4x4& m, Vector2 p) {
  const Vector4 q = m * Vector4(p.x, p.y, 0, 1);
  return {q.x, q.y};
}

/// `m` equals the matrix given by its rows, each entry within `tolerance`.
::testing::AssertionResult RowsAre(const Matrix4x4& m, const std::array<std::array<float, 4>, 4>& rows,
                                   float tolerance = 1e-6f) {
  // The matrix is indexed column first and the expected rows row first, hence the swapped
  // subscripts: a translation in x, entry (0, 3), is read from m[3][0].
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::abs(m[c][r] - rows[r][c]) > tolerance)
        return ::testing::AssertionFailure()
               << "entry (" << r << ", " << c << ") is " << m[c][r] << ", expected " << rows[r][c];
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult MapsTo(const Matrix4x4& m, Vector2 from, Vector2 to, float tolerance = 1e-5f) {
  // A NaN coordinate counts as a mismatch, because both <= comparisons are then false.
  const Vector2 p = Map(m, from);
  if (std::abs(p.x - to.x) <= tolerance && std::abs(p.y - to.y) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << from.x << ", " << from.y << ") maps to (" << p.x << ", "
                                       << p.y << "), expected (" << to.x << ", " << to.y << ")";
}

TEST(GradientsTest, LinearSettersClampScaleAndMidPoint) {
  KGradientLinearNode node;
  // A scale below 1 is stored as 1, while 4 passes unchanged.
  for (auto [set, stored] : {std::pair{0, 1}, {-3, 1}, {4, 4}}) {
    node.SetScale(KIntParameter(set));
    EXPECT_EQ(node.Scale().value, stored) << set;
  }
  // The midpoint is held to 0..1, so 1.5 becomes 1 and -0.2 becomes 0. The comparison is exact,
  // since clamping does no arithmetic on a value within range.
  for (auto [set, stored] : {std::pair{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}}) {
    node.SetMidPoint(KFloatParameter(set));
    EXPECT_EQ(node.MidPoint().value, stored) << set;
  }
}

// Compares bound values, not pixels. Each node is left at its defaults or given just the settings
// its expectations need, so the test also pins the defaults.
TEST(GradientsTest, TheBoundMatricesAreTheOnesOfTheirPoints) {
  auto graph = MakeGraph(true, 4, 4);
  auto linear = Add<KGradientLinearNode>(*graph);
  auto turned = Add<KGradientLinearNode>(*graph);
  turned->SetRotation(KGradientLinearNode::KRotationParameter(KGradientLinearNode::KRotation::Degree90));
  turned->SetScale(KIntParameter(2));
  auto axial = Add<KGradientAxialNode>(*graph);
  auto level = Add<KGradientAxialNode>(*graph);
  level->SetStartPoint(KVector2Parameter({0.2f, 0.5f}));
  level->SetEndPoint(KVector2Parameter({0.8f, 0.5f}));
  auto radial = Add<KGradientRadialNode>(*graph);
  auto angular = Add<KGradientAngularNode>(*graph);
  graph->Execute();

  using LC = KGradientLinearNode::KConst;
  EXPECT_TRUE(RowsAre(linear->GetMaterial()->GetMatrix(LC::UV_TO_GRADIENT_MATRIX),
                      {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  EXPECT_EQ(linear->GetMaterial()->GetFloat(Engine::Shader::PropertyToID("_MidPoint")), 1.0f);
  // A quarter turn at scale 2 sends (u, v) to (2v, -2u), so the ramp coordinate becomes 2v and the
  // gradient runs upwards.
  EXPECT_TRUE(RowsAre(turned->GetMaterial()->GetMatrix(LC::UV_TO_GRADIENT_MATRIX),
                      {{{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));

  // The first coordinate runs along the line from start to end and the second across it, both in
  // units of the line's length. With the default diagonal, (0, 1) projects onto the middle of the
  // line and lies half a length to its side, giving (0.5, 0.5).
  const Matrix4x4 a = axial->GetMaterial()->GetMatrix(KGradientAxialNode::KConst::UV_TO_LINE_MATRIX);
  EXPECT_TRUE(MapsTo(a, {1, 1}, {1, 0}));
  EXPECT_TRUE(MapsTo(a, {0.5f, 0.5f}, {0.5f, 0}));
  EXPECT_TRUE(MapsTo(a, {0, 1}, {0.5f, 0.5f}));
  // This line is 0.6 long: the point is 0.3 along it, giving 0.5, and 0.4 above it, giving 0.4 /
  // 0.6.
  EXPECT_TRUE(MapsTo(level->GetMaterial()->GetMatrix(KGradientAxialNode::KConst::UV_TO_LINE_MATRIX),
                     {0.5f, 0.9f}, {0.5f, 0.4f / 0.6f}));

  EXPECT_EQ(radial->GetMaterial()->GetVector(Engine::Shader::PropertyToID("_Center")),
            Vector4(0.5f, 0.5f, 0, 0));
  EXPECT_EQ(radial->GetMaterial()->GetVector(Engine::Shader::PropertyToID("_EndPoint")),
            Vector4(1, 0.5f, 0, 0));
  // The default end point lies along +x from the centre, so no turn is needed and the matrix only
  // moves (0.5, 0.5) to the origin.
  EXPECT_TRUE(RowsAre(angular->GetMaterial()->GetMatrix(KGradientAngularNode::KConst::TRANSFORM_MATRIX),
                      {{{1, 0, 0, -0.5f}, {0, 1, 0, -0.5f}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  Engine::EndOfFrame();
}

// Both executions use the same node, so the second must switch the keyword off and not merely
// leave it unset.
TEST(GradientsTest, ReflectedIsSetAndClearedOnTheNextExecution) {
  auto graph = MakeGraph(false, 4, 4);
  auto axial = Add<KGradientAxialNode>(*graph);
  axial->SetReflected(KBoolParameter(true));
  graph->Execute();
  EXPECT_TRUE(axial->GetMaterial()->IsKeywordEnabled("REFLECTED"));
  axial->SetReflected(KBoolParameter(false));
  graph->Execute();
  EXPECT_FALSE(axial->GetMaterial()->IsKeywordEnabled("REFLECTED"));
  Engine::EndOfFrame();
}

/// A gradient node set up by `make`, and its value at the pixel centre (u, v).
struct GradientCase {
  const char* name;
  // Called once for each precision, each time with a fresh graph.
  std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&)> make;
  // Gives the red channel; the test expects green and blue to be 0 and alpha 1.
  std::function<float(float u, float v)> expected;
};

// The values go through the setters, so their clamping applies to the cases too.
std::shared_ptr<KGradientLinearNode> Linear(KGraph& g, KGradientLinearNode::KRotation rotation, int scale,
                                            float midPoint) {
  auto node = Add<KGradientLinearNode>(g);
  node->SetRotation(KGradientLinearNode::KRotationParameter(rotation));
  node->SetScale(KIntParameter(scale));
  node->SetMidPoint(KFloatParameter(midPoint));
  return node;
}

std::shared_ptr<KGradientAxialNode> Axial(KGraph& g, Vector2 start, Vector2 end, bool reflected) {
  auto node = Add<KGradientAxialNode>(g);
  node->SetStartPoint(KVector2Parameter(start));
  node->SetEndPoint(KVector2Parameter(end));
  node->SetReflected(KBoolParameter(reflected));
  return node;
}

// Serves the radial and angular nodes, which share the names of their two point setters.
template <class T>
std::shared_ptr<T> Centred(KGraph& g, Vector2 center, Vector2 end) {
  auto node = Add<T>(g);
  node->SetCenterPoint(KVector2Parameter(center));
  node->SetEndPoint(KVector2Parameter(end));
  return node;
}

TEST(GradientsTest, EveryPixelFollowsItsRampAtBothPrecisions) {
  using R = KGradientLinearNode::KRotation;
  const std::vector<GradientCase> cases = {
      {"linear 90 x3 triangle", [](KGraph& g) { return Linear(g, R::Degree90, 3, 0.5f); },
       [](float, float v) { return Formula::LinearRamp(3 * v, 0.5f); }},
      {"linear 180 x2 falling", [](KGraph& g) { return Linear(g, R::Degree180, 2, 0); },
       [](float u, float) { return Formula::LinearRamp(-2 * u, 0); }},
      {"linear 270 x1 mid 0.25", [](KGraph& g) { return Linear(g, R::Degree270, 1, 0.25f); },
       [](float, float v) { return Formula::LinearRamp(-v, 0.25f); }},
      {"axial reflected",
       [](KGraph& g) {
         // The line covers (0.25, 0.25), so the ramp coordinate is the sum of both offsets over
         // 0.5. Pixel (6, 6) has its centre at 0.40625, which gives -0.375; reflecting turns that
         // into 0.375 where a plain ramp would clamp to 0.
         return Axial(g, {0.5f, 0.5f}, {0.75f, 0.75f}, true);
       },
       [](float u, float v) { return Formula::AxialRamp((u - 0.5f + v - 0.5f) / 0.5f, true); }},
      {"axial leftward",
       [](KGraph& g) {
         // The start lies to the right of the end, so the ramp rises as u falls: 0 at u = 0.9 and
         // 1 at u = 0.1.
         return Axial(g, {0.9f, 0.3f}, {0.1f, 0.3f}, false);
       },
       [](float u, float) { return Formula::AxialRamp((0.9f - u) / 0.8f, false); }},
      {"radial off centre",
       [](KGraph& g) {
         // The end point is 0.5 below the centre, and that distance is the radius at which the
         // ramp reaches 1.
         return Centred<KGradientRadialNode>(g, {0.25f, 0.75f}, {0.25f, 0.25f});
       },
       [](float u, float v) {
         return Formula::RadialRamp({u, v}, {0.25f, 0.75f}, {0.25f, 0.25f});
       }},
      {"angular from above",
       [](KGraph& g) {
         return Centred<KGradientAngularNode>(g, {0.4f, 0.6f}, {0.4f, 0.9f});
       },
       // The end point straight above the centre: angles are measured from +y, counter-clockwise.
       [](float u, float v) {
         // Turns the offset so that +y becomes the zero direction. A point straight above the
         // centre gives an angle of 0, and one straight to the left gives (0, positive), a quarter
         // turn, so 0.25.
         return Formula::AngularRamp({v - 0.6f, -(u - 0.4f)});
       }},
  };
  for (const GradientCase& c : cases) {
    for (bool high : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (high ? " high" : " normal"));
      auto graph = MakeGraph(high, 16, 16);
      auto node = c.make(*graph);
      graph->Execute();
      const auto pixels = ReadBack(graph->GetMainRT(node->GUID()));
      // Points off the ramps' seams, where a last bit decides between 0 and 1.
      for (auto [x, y] : {std::pair{1, 2}, {3, 12}, {6, 6}, {9, 4}, {12, 13}, {14, 1}, {7, 10}}) {
        // The half puts the sample at the pixel's centre: (1, 2) is (0.09375, 0.15625). For the
        // first case the ramp coordinate is 3 * 0.15625 = 0.46875, below the midpoint of 0.5, so
        // the expected value is 0.9375.
        const float expected = c.expected((x + 0.5f) / 16, (y + 0.5f) / 16);
        EXPECT_TRUE(PixelNear(*pixels, x, y, Engine::Color(expected, 0, 0, 1), Tolerance(high) + 2e-6f));
      }
      Engine::EndOfFrame();
    }
  }
}

TEST(GradientsTest, CoincidentOrNearlyCoincidentPointsDrawFiniteValues) {
  // One gap is zero, one is below the 0.00001 floor that Formula::RadialRamp puts under the
  // distance, and two are just above it. They differ in axis and sign as well.
  for (Vector2 gap : {Vector2(0, 0), Vector2(1e-6f, 0), Vector2(0, 2e-5f), Vector2(-1.1e-5f, 0)}) {
    SCOPED_TRACE(::testing::Message() << "end - start = (" << gap.x << ", " << gap.y << ")");
    // Drawn at high precision because an 8-bit target could not hold a NaN or a value outside
    // 0..1, and would hide the failure.
    auto graph = MakeGraph(true, 8, 8);
    const Vector2 p(0.3f, 0.6f);
    // The order is relied on below: the unchecked casts take entry 0 as the axial node and entry 3
    // as the angular one.
    const std::vector<std::shared_ptr<KAbstractTextureNode>> nodes = {
        Axial(*graph, p, p + gap, false), Axial(*graph, p, p + gap, true),
        Centred<KGradientRadialNode>(*graph, p, p + gap), Centred<KGradientAngularNode>(*graph, p, p + gap)};
    ASSERT_NO_THROW(graph->Execute());
    for (const auto& node : nodes) {
      SCOPED_TRACE(node->ClassName());
      const auto pixels = ReadBack(graph->GetMainRT(node->GUID()));
      for (const Engine::Color& c : pixels->GetPixels()) {
        ASSERT_TRUE(std::isfinite(c.r));
        ASSERT_GE(c.r, 0.0f);
        ASSERT_LE(c.r, 1.0f);
      }
    }
    // The matrices are checked on their own as well, since a clamp in a shader could turn a
    // non-finite entry into an ordinary pixel.
    const Matrix4x4 a = std::static_pointer_cast<KGradientAxialNode>(nodes[0])->UvToLineMatrix();
    const Matrix4x4 g = std::static_pointer_cast<KGradientAngularNode>(nodes[3])->TransformMatrix();
    // i / 4 is the column and i % 4 the row, so all sixteen entries are visited.
    for (int i = 0; i < 16; ++i) {
      EXPECT_TRUE(std::isfinite(a[i / 4][i % 4]));
      EXPECT_TRUE(std::isfinite(g[i / 4][i % 4]));
    }
    if (gap == Vector2(0, 0)) {
      // No direction: the axial ramp stays at its start, the angular one starts along +x.
      EXPECT_TRUE(MapsTo(a, {0.9f, 0.1f}, {0, 0}));
      // The centre is (0.3, 0.6), so the offset of this point is (0.6, 0), and it comes out
      // unturned.
      EXPECT_TRUE(MapsTo(g, {0.9f, 0.6f}, {0.6f, 0}));
    }
    Engine::EndOfFrame();
  }
}

}  // namespace
}  // namespace KilnTest
