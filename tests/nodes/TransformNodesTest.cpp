// Crop, Mirror, Skew and Quad Transform: their setters, their matrices from the numbers that
// define them, and what they draw, checked at texel centres of float readbacks.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "TextureSources.h"
#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"
#include "graph/KNodeDescription.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/transform/KCropNode.h"
#include "nodes/transform/KMirrorNode.h"
#include "nodes/transform/KQuadTransformNode.h"
#include "nodes/transform/KSkewNode.h"
#include "nodes/transform/KTransformMatrices.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::Vector2;
using Engine::Vector4;

// False runs a case on an 8-bit graph and true on a float one; the flag goes to both MakeGraph and
// Tolerance, so the allowed error follows the precision.
constexpr bool kPrecisions[] = {false, true};

const char* PrecisionName(bool high) { return high ? "float" : "8-bit"; }

/// A point mapped by a matrix, as the shaders map it.
Vector2 Map(const Engine::Matrix4x4& m, Vector2 p) { return Vector2(m * Vector4(p, 0, 1)); }

// Each case builds a fresh node in its closure and returns what the getter holds afterwards.
// Scalars are packed into a Vector2, two to a case or padded with 0, so that one table and one
// comparison serve both kinds.
TEST(TransformNodesTest, SettersClampAsTheKindsSay) {
  struct Case {
    const char* what;
    std::function<Vector2()> stored;
    Vector2 expected;
  };
  const Case cases[] = {
      {"Crop centre above 100 and below 0",
       [] {
         // The components are limited separately: 150 comes down to 100 while -3 comes up to 0.
         KCropNode n;
         n.SetRectCenter(KVector2Parameter({150, -3}));
         return n.RectCenter().value;
       },
       {100, 0}},
      {"Crop size at least 0.001",
       [] {
         // The shader works with the inverse of the rectangle's matrix, and a width of exactly 0
         // has none. The 40 is within range and must pass unchanged.
         KCropNode n;
         n.SetRectSize(KVector2Parameter({0, 40}));
         return n.RectSize().value;
       },
       {0.001f, 40}},
      {"Crop rotation unclamped",
       [] {
         // Two full turns backwards stay -720 and are not reduced to the equivalent 0.
         KCropNode n;
         n.SetRectRotation(KFloatParameter(-720));
         return Vector2(n.RectRotation().value, 0);
       },
       {-720, 0}},
      {"Mirror offsets within 0 and 1",
       [] {
         KMirrorNode n;
         n.SetOffsetX(KFloatParameter(1.5f));
         n.SetOffsetY(KFloatParameter(-0.2f));
         return Vector2(n.OffsetX().value, n.OffsetY().value);
       },
       {1, 0}},
      {"Skew amount within -1 and 1",
       [] {
         // Two nodes are used so that one Vector2 can show both ends of the range, 1.7 becoming 1
         // and -3 becoming -1.
         KSkewNode a, b;
         a.SetSkewAmount(KFloatParameter(1.7f));
         b.SetSkewAmount(KFloatParameter(-3));
         return Vector2(a.SkewAmount().value, b.SkewAmount().value);
       },
       {1, -1}},
      {"Crop centre set by name goes through the same range",
       [] {
         KCropNode n;
         // Setting by name takes plain JSON, so this guards against a second way in that skips the
         // limits of the typed setter.
         SetParameter(n, "rectCenter", Engine::Json::Parse(R"({"x": -1, "y": 101})"));
         return n.RectCenter().value;
       },
       {0, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.stored(), c.expected) << c.what;
}

// The matrix takes the centred unit square, -0.5 to 0.5 on both axes, to texture coordinates. It
// scales first, then turns, then moves; another order would turn the offset or stretch along the
// wrong axis.
TEST(TransformNodesTest, CropMapsItsRectangleFromPercentAndDegrees) {
  KCropNode crop;
  // Defaults: the centred unit square covers the texture exactly.
  EXPECT_EQ(Map(crop.GetRectToUvMatrix(), {-0.5f, -0.5f}), Vector2(0, 0));
  EXPECT_EQ(Map(crop.GetRectToUvMatrix(), {0.5f, 0.5f}), Vector2(1, 1));

  // Percentages become fractions: the centre is (0.25, 0.75) and the size below is 0.5 by 0.2.
  crop.SetRectCenter(KVector2Parameter({25, 75}));
  crop.SetRectRotation(KFloatParameter(90));
  crop.SetRectSize(KVector2Parameter({50, 20}));
  const auto m = crop.GetRectToUvMatrix();
  // Scaled to (0.25, 0), turned a quarter counter-clockwise to (0, 0.25), moved by the centre.
  const Vector2 right = Map(m, {0.5f, 0});
  EXPECT_NEAR(right.x, 0.25f, 1e-6f);
  EXPECT_NEAR(right.y, 1.0f, 1e-6f);
  // The top edge's midpoint scales to (0, 0.1), turns to (-0.1, 0) and moves to (0.15, 0.75).
  // Together with the right edge this fixes both columns of the turned matrix.
  const Vector2 top = Map(m, {0, 0.5f});
  EXPECT_NEAR(top.x, 0.15f, 1e-6f);
  EXPECT_NEAR(top.y, 0.75f, 1e-6f);

  // The shader receives the inverse: texture coordinate to rectangle coordinate.
  auto graph = MakeGraph(true, 4, 4);
  // The same three values are copied to a node inside a graph, whose material can be read after a
  // draw.
  auto node = Add<KCropNode>(*graph);
  node->SetRectCenter(crop.RectCenter());
  node->SetRectRotation(crop.RectRotation());
  node->SetRectSize(crop.RectSize());
  ExecuteAndRead(*graph, *node);
  // (0.25, 1) is where the right edge's midpoint landed above, so the inverse has to bring it back
  // to (0.5, 0).
  const Vector2 back = Map(node->GetMaterial()->GetMatrix(KCropNode::KConst::UV_TO_RECT), {0.25f, 1.0f});
  EXPECT_NEAR(back.x, 0.5f, 1e-6f);
  EXPECT_NEAR(back.y, 0.0f, 1e-6f);
}

// The expected picture is worked out per pixel without the node's matrix: the pixel centre is
// taken relative to the rectangle's centre, turned back by the angle, and compared with the half
// extents.
TEST(TransformNodesTest, CropKeepsTheRotatedRectangleInPlaceAndPaintsTheRest) {
  const Color background(0.2f, 0.4f, 1, 1);
  struct Case {
    const char* what;
    Vector2 center, size;
    float rotation;
  };
  const Case cases[] = {
      {"defaults keep everything", {50, 50}, {100, 100}, 0},
      {"a diamond in the middle", {50, 50}, {50, 50}, 45},
      {"a tall strip off centre, turned", {30, 60}, {20, 80}, 30},
  };
  for (const Case& c : cases) {
    for (bool high : kPrecisions) {
      SCOPED_TRACE(std::string(c.what) + ", " + PrecisionName(high));
      auto graph = MakeGraph(high, 16, 16);
      // Source and output have the same size, so a kept pixel must show the texel of its own
      // index; any shift or rescaling of the picture would fail.
      auto source = PictureSource(*graph, 16, 16, CoordTexel);
      auto crop = Add<KCropNode>(*graph);
      Link(*graph, *source, *source->outputSlot, *crop, *crop->inputSlot);
      crop->SetRectCenter(KVector2Parameter(c.center));
      crop->SetRectSize(KVector2Parameter(c.size));
      crop->SetRectRotation(KFloatParameter(c.rotation));
      crop->SetBackgroundColor(KColorParameter(background));
      const auto pixels = ExecuteAndRead(*graph, *crop);
      // Degrees to radians, negated because the point is turned back into the rectangle's frame
      // rather than the rectangle turned forward.
      const float a = -c.rotation * 0.017453292f;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          const Vector2 d = Vector2((x + 0.5f) / 16, (y + 0.5f) / 16) - c.center / 100.0f;
          const Vector2 r(std::cos(a) * d.x - std::sin(a) * d.y, std::sin(a) * d.x + std::cos(a) * d.y);
          // Dividing by 200 turns a percentage into half an extent. For the diamond, pixel (12, 8)
          // lies 0.281 right of the centre, past the unturned half width of 0.25, yet r is about
          // (0.221, -0.177) and so it is inside.
          const bool inside = std::abs(r.x) <= c.size.x / 200 && std::abs(r.y) <= c.size.y / 200;
          EXPECT_TRUE(PixelNear(*pixels, x, y, inside ? CoordTexel(x, y) : background, Tolerance(high)));
        }
    }
  }
}

// A stored value does not pass through the setter's minimum, so a zero width reaches the draw
// here. The rectangle's matrix then has no inverse, and the result must still be plain background
// with no GL error.
TEST(TransformNodesTest, ACropOfNoSizeStoredInAGraphPaintsOnlyBackground) {
  auto graph = MakeGraph(true, 8, 8);
  auto crop = Add<KCropNode>(*graph);
  crop->ReadStored(Engine::Json::Parse(R"({"rectSize": {"value": {"x": 0, "y": 40}}})"));
  ASSERT_EQ(crop->RectSize().value, Vector2(0, 40));  // read as stored, not clamped
  auto source = SolidColor(*graph);
  Link(*graph, *source, *source->outputSlot, *crop, *crop->inputSlot);
  // Errors left over from the setup would otherwise be blamed on the draw.
  ClearGlErrors();
  const auto pixels = ExecuteAndRead(*graph, *crop);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The background was not set, so this is the default one, and the zero tolerance asks for it
  // exactly. The middle pixels next to the collapsed rectangle are included.
  for (auto [x, y] : {std::pair{0, 0}, {4, 4}, {7, 7}, {3, 5}})
    EXPECT_TRUE(PixelNear(*pixels, x, y, Color::Black(), 0));
}

// First the defaults are checked: mirroring in x about 0.5, with the other three flags off. Then
// all four flags are inverted and the graph runs again.
TEST(TransformNodesTest, MirrorSetsAKeywordPerFlagOnEveryExecution) {
  auto graph = MakeGraph(false, 4, 4);
  auto mirror = Add<KMirrorNode>(*graph);
  graph->Execute();
  // The material is fetched once and read again after the second execution, so the node has to go
  // on updating the same object.
  auto material = mirror->GetMaterial();
  EXPECT_TRUE(material->IsKeywordEnabled("MIRROR_X"));
  for (const char* off : {"FLIP_X", "MIRROR_Y", "FLIP_Y"})
    EXPECT_FALSE(material->IsKeywordEnabled(off)) << off;
  EXPECT_EQ(material->GetFloat(Engine::Shader::PropertyToID(KMirrorNode::OffsetXRow.uniform)), 0.5f);
  EXPECT_EQ(material->GetFloat(Engine::Shader::PropertyToID(KMirrorNode::OffsetYRow.uniform)), 0.5f);

  // Turning this one off matters most: a node that merely enabled keywords would leave MIRROR_X on
  // from the first run.
  mirror->SetMirrorX(KBoolParameter(false));
  mirror->SetFlipX(KBoolParameter(true));
  mirror->SetMirrorY(KBoolParameter(true));
  mirror->SetFlipY(KBoolParameter(true));
  graph->Execute();
  EXPECT_FALSE(material->IsKeywordEnabled("MIRROR_X"));
  for (const char* on : {"FLIP_X", "MIRROR_Y", "FLIP_Y"}) EXPECT_TRUE(material->IsKeywordEnabled(on)) << on;
  Engine::EndOfFrame();
}

/// The mirrored coordinate on one axis: reflected about `offset` beyond it, then flipped.
float MirrorAxis(float x, float offset, bool mirror, bool flip) {
  // The comparison is strict, so a point on the line stays where it is. With an offset of 0.75, x
  // = 0.90625 reads from 1.5 - 0.90625 = 0.59375.
  const float m = mirror && x > offset ? 2 * offset - x : x;
  // Flipping comes after mirroring. With both on at offset 0.5, x = 0.03125 and x = 0.96875 both
  // mirror to 0.03125 and then read 0.96875, which is why the right half appears twice.
  return flip ? 1 - m : m;
}

// For each output pixel the test computes which texel it should read, using MirrorAxis for the two
// axes independently, and compares the drawn pixel with that texel of the source.
TEST(TransformNodesTest, MirrorReflectsAboutItsLinesAndFlips) {
  struct Case {
    bool mirrorX, flipX;
    float offsetX;
    bool mirrorY, flipY;
    float offsetY;
  };
  const Case cases[] = {
      {true, false, 0.5f, false, false, 0.5f},   // left half repeated on the right
      {true, true, 0.5f, false, false, 0.5f},    // right half repeated on the left
      {false, true, 0.5f, false, false, 0.5f},   // a plain flip
      {false, false, 0.5f, true, false, 0.75f},  // bottom three quarters, reflected above 0.75
      {true, false, 0.25f, true, true, 0.625f},  // reflections past the edge hold the edge
      {false, false, 0.5f, false, false, 0.5f},  // nothing
  };
  for (const Case& c : cases) {
    for (bool high : kPrecisions) {
      SCOPED_TRACE(::testing::Message() << c.mirrorX << c.flipX << " " << c.offsetX << " " << c.mirrorY
                                        << c.flipY << " " << c.offsetY << ", " << PrecisionName(high));
      auto graph = MakeGraph(high, 16, 16);
      auto source = PictureSource(*graph, 16, 16, CoordTexel);
      auto mirror = Add<KMirrorNode>(*graph);
      Link(*graph, *source, *source->outputSlot, *mirror, *mirror->inputSlot);
      mirror->SetMirrorX(KBoolParameter(c.mirrorX));
      mirror->SetFlipX(KBoolParameter(c.flipX));
      mirror->SetOffsetX(KFloatParameter(c.offsetX));
      mirror->SetMirrorY(KBoolParameter(c.mirrorY));
      mirror->SetFlipY(KBoolParameter(c.flipY));
      mirror->SetOffsetY(KFloatParameter(c.offsetY));
      const auto pixels = ExecuteAndRead(*graph, *mirror);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          // Offsets in sixteenths reflect texel centres onto texel centres.
          const float u = std::clamp(MirrorAxis((x + 0.5f) / 16, c.offsetX, c.mirrorX, c.flipX), 0.0f, 1.0f);
          // The clamp stands for the edge being held. On x with offset 0.25, the last column at
          // 0.96875 reflects to -0.46875 and reads column 0, as does all of the output's right
          // half.
          const float v = std::clamp(MirrorAxis((y + 0.5f) / 16, c.offsetY, c.mirrorY, c.flipY), 0.0f, 1.0f);
          // A coordinate of exactly 1 would give index 16, one past the last texel.
          const int tx = std::min(static_cast<int>(u * 16), 15), ty = std::min(static_cast<int>(v * 16), 15);
          EXPECT_TRUE(PixelNear(*pixels, x, y, CoordTexel(tx, ty), Tolerance(high))) << x << ", " << y;
        }
    }
  }
}

// The skew matrix shears centred coordinates, which run from -1 to 1, and then moves them into 0
// to 1. Elements are indexed glm's way, column first, so [1][0] is the share of y that goes into
// x.
TEST(TransformNodesTest, SkewMatrixIsTheShearOfTheTangentFollowedByTheCentring) {
  // This centring halves and adds a half, hence the factor 0.5 on the shear elements below.
  const auto n = CenteredToUv();
  KSkewNode skew;
  EXPECT_EQ(skew.GetSkewMatrix(), n);  // amount 0: no shear

  skew.SetSkewAmount(KFloatParameter(0.5f));
  const auto horizontal = skew.GetSkewMatrix();
  EXPECT_NEAR(horizontal[1][0], 0.5f * 1.0f, 1e-6f);  // 0.5 * k in row 0, column 1; k = tan 45
  EXPECT_EQ(horizontal[0][1], 0.0f);
  // Changing the axis moves the shear to the element across the diagonal and must clear the one
  // used before.
  skew.SetSkewAxis(KAxisParameter(KAxis::Vertical));
  const auto vertical = skew.GetSkewMatrix();
  EXPECT_NEAR(vertical[0][1], 0.5f, 1e-6f);  // row 1, column 0
  EXPECT_EQ(vertical[1][0], 0.0f);
  // The sheared point is (1, 2), and (2 + 1) / 2 gives 1.5. Results outside 0 to 1 are kept, not
  // limited.
  const Vector2 corner = Map(vertical, {1, 1});  // y' = y + x, then into [0, 1]
  EXPECT_NEAR(corner.x, 1, 1e-6f);
  EXPECT_NEAR(corner.y, 1.5f, 1e-6f);

  // Within the range the matrix is the tangent's; the draw hands the shader the same matrix.
  skew.SetSkewAmount(KFloatParameter(-0.25f));
  auto graph = MakeGraph(true, 4, 4);
  auto node = Add<KSkewNode>(*graph);
  node->SetSkewAxis(skew.SkewAxis());
  node->SetSkewAmount(skew.SkewAmount());
  ExecuteAndRead(*graph, *node);
  // Exact equality is fair here: both nodes hold the same axis and amount, so both matrices come
  // from the same arithmetic.
  EXPECT_EQ(node->GetMaterial()->GetMatrix(KSkewNode::KConst::SKEW_MATRIX), skew.GetSkewMatrix());
  // An amount of 1 stands for a quarter turn, so -0.25 is -22.5 degrees. Its tangent is about
  // -0.414, and halved it gives about -0.207.
  EXPECT_NEAR(skew.GetSkewMatrix()[0][1], 0.5f * std::tan(-0.25f * 3.1415927f * 0.5f), 1e-7f);
}

// These values are read as stored, past the setter's range, so the matrix itself has to cope with
// them: amounts at or beyond a quarter turn, and axis numbers that name no axis.
TEST(TransformNodesTest, SkewAtAQuarterTurnOrWithBadStoredValuesShearsAsFarAsItCanAndNeverFails) {
  struct Case {
    const char* json;
    int column, row;  // of the shear's element in glm's [column][row]
    float sign;       // of the shear, 0 for none
  };
  // The amount 7 is expected to act like the end of its range, the axis 5 like vertical and the
  // axis -3 like horizontal. The last two use amounts of 0.5 and -0.5, so there the axis alone is
  // bad.
  const Case cases[] = {
      {R"({"skewAmount": {"value": 1}})", 1, 0, 1},
      {R"({"skewAmount": {"value": -1}})", 1, 0, -1},
      {R"({"skewAmount": {"value": 7}, "skewAxis": {"value": 1}})", 0, 1, 1},
      {R"({"skewAmount": {"value": 0.5}, "skewAxis": {"value": 5}})", 0, 1, 1},
      {R"({"skewAmount": {"value": -0.5}, "skewAxis": {"value": -3}})", 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto graph = MakeGraph(true, 8, 8);
    auto skew = Add<KSkewNode>(*graph);
    skew->ReadStored(Engine::Json::Parse(c.json));
    // Doubling undoes the halving by the centring and leaves the tangent itself.
    const float k = 2 * skew->GetSkewMatrix()[c.column][c.row];
    EXPECT_TRUE(std::isfinite(k));
    // Multiplying by the sign checks direction and size together. The gentlest cases have a
    // tangent of 1 or -1, so 0.9 leaves room for rounding.
    EXPECT_GT(k * c.sign, 0.9f);
    EXPECT_EQ(skew->GetSkewMatrix()[c.row][c.column], 0.0f);  // the other axis is not sheared
    auto source = PatternSource(*graph, 8, 8);
    Link(*graph, *source, *source->outputSlot, *skew, *skew->inputSlot);
    ClearGlErrors();
    const auto pixels = ExecuteAndRead(*graph, *skew);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // One sum covers four channels, since a NaN or an infinity in any of them keeps the sum from
    // being finite.
    for (const Color& p : pixels->GetPixels()) EXPECT_TRUE(std::isfinite(p.r + p.g + p.b + p.a));
  }
  // At exactly a quarter turn the shear is the steepest single precision holds, with the amount's
  // sign: tan(1 * 3.1415927f * 0.5f) itself would be about -2.3e7, the wrong way.
  KSkewNode skew;
  skew.SetSkewAmount(KFloatParameter(1));
  // A tangent that came out with the wrong sign would fail here, as would one cut down to a
  // moderate slope.
  EXPECT_GT(skew.GetSkewMatrix()[1][0], 1e6f);
  // Comparisons with NaN are false, so a range check need not catch it. The matrix has to fall
  // back to no shear instead of passing NaN to the shader.
  skew.SetSkewAmount(KFloatParameter(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(skew.GetSkewMatrix(), CenteredToUv());
}

// Compares the drawn picture with the source, its columns slid up or down by whole rows and
// wrapped at the edges.
TEST(TransformNodesTest, SkewShearsAboutTheCentreAndRepeatsTheInput) {
  // 4 x 8, so that a shear of 45 degrees moves texel centres onto texel centres.
  auto texel = [](int x, int y) { return Color(60.0f * x / 255, 30.0f * y / 255, 0.2f, 1); };
  for (float amount : {0.5f, -0.5f}) {
    for (bool high : kPrecisions) {
      SCOPED_TRACE(::testing::Message() << "amount " << amount << ", " << PrecisionName(high));
      auto graph = MakeGraph(high, 4, 8);
      auto source = PictureSource(*graph, 4, 8, texel);
      auto skew = Add<KSkewNode>(*graph);
      Link(*graph, *source, *source->outputSlot, *skew, *skew->inputSlot);
      skew->SetSkewAxis(KAxisParameter(KAxis::Vertical));
      skew->SetSkewAmount(KFloatParameter(amount));
      const auto pixels = ExecuteAndRead(*graph, *skew);
      // Half a unit of amount is 45 degrees, so the tangent is 1 or -1. The four columns then move
      // by -3, -1, 1 and 3 rows for a positive amount; in column 0, output row 0 reads row -3,
      // which wraps to row 5.
      const float k = amount > 0 ? 1.0f : -1.0f;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) {
          // v' = v + k (u - 0.5), in rows of 8.
          const int row = Wrap(y + static_cast<int>(std::lround(k * ((x + 0.5f) / 4 - 0.5f) * 8)), 8);
          EXPECT_TRUE(PixelNear(*pixels, x, y, texel(x, row), Tolerance(high))) << x << ", " << y;
        }
    }
  }
}

std::vector<KVector2Parameter> Points(std::initializer_list<Vector2> points) {
  std::vector<KVector2Parameter> quad;
  for (Vector2 p : points) quad.emplace_back(p);
  return quad;
}

// A list of the wrong length is refused as a whole. The node keeps its earlier quad, so a caller
// that catches the exception still has a usable node.
TEST(TransformNodesTest, QuadTakesExactlyFourPointsAndKeepsItsOwnOtherwise) {
  KQuadTransformNode node;
  const auto before = node.Quad();
  for (std::size_t count : {3u, 5u, 0u}) {
    // The points themselves are valid, which leaves their count as the one reason to refuse them.
    std::vector<KVector2Parameter> points(count, KVector2Parameter({0.5f, 0.5f}));
    // Caught by hand rather than with EXPECT_THROW so that the message can be compared as well.
    try {
      node.SetQuad(points);
      // This failure does not end the test, so the quad is still compared below and the remaining
      // counts still run.
      ADD_FAILURE() << count << " points were accepted";
    } catch (const Engine::ArgumentException& e) {
      EXPECT_STREQ(e.what(), "The quad must have exact 4 points");
    }
    EXPECT_EQ(node.Quad(), before);
  }
  // Set by name, the list goes through the same setter.
  EXPECT_THROW(SetParameter(node, "quad", Engine::Json::Parse(R"([{"value": {"x": 1, "y": 1}}])")),
               Engine::ArgumentException);
  EXPECT_EQ(node.Quad(), before);
}

// Reading a stored quad does not check its length, so the execution has to. Three points must
// raise an error before anything is drawn, while five are accepted and the extra one ignored.
TEST(TransformNodesTest, AStoredQuadOfTooFewPointsFailsTheExecutionClearlyAndOfMoreDrawsTheFirstFour) {
  auto graph = MakeGraph(true, 4, 4);
  auto quad = Add<KQuadTransformNode>(*graph);
  auto source = SolidColor(*graph);
  Link(*graph, *source, *source->outputSlot, *quad, *quad->inputSlot);
  quad->ReadStored(Engine::Json::Parse(R"({"quad": [{"value": {"x": 0, "y": 0}}, {"value": {"x": 0, "y": 1}},
                                                    {"value": {"x": 1, "y": 1}}]})"));
  ClearGlErrors();
  try {
    graph->Execute();
    ADD_FAILURE() << "three points drew";
  } catch (const Engine::InvalidOperationException& e) {
    // The message names the node by its GUID and gives the count found, so that one bad node can
    // be picked out of a large graph.
    EXPECT_EQ(std::string(e.what()),
              "The quad must have exact 4 points; Quad Transform " + quad->GUID().ToString() + " has 3.");
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The exception must not leave a render target bound, or later drawing would go into it.
  EXPECT_EQ(Engine::RenderTexture::Active(), nullptr);

  // A fifth point is left alone: the default square, drawn whole.
  quad->ReadStored(Engine::Json::Parse(R"({"quad": [{"value": {"x": 0, "y": 0}}, {"value": {"x": 0, "y": 1}},
      {"value": {"x": 1, "y": 1}}, {"value": {"x": 1, "y": 0}}, {"value": {"x": 0.5, "y": 0.5}}]})"));
  // The graph that just failed is executed again, so this also shows that the failure left it
  // usable.
  const auto pixels = ExecuteAndRead(*graph, *quad);
  // With the default square the four corner pixels are covered; a triangle missing or bent towards
  // the fifth point would leave some of them without the source's colour.
  for (auto [x, y] : {std::pair{0, 0}, {3, 3}, {0, 3}, {3, 0}})
    EXPECT_TRUE(PixelNear(*pixels, x, y, kColor, 1e-6f));
}

// The points take the input's corners in the order bottom-left, top-left, top-right, bottom-right.
TEST(TransformNodesTest, QuadPutsTheInputsCornersOnItsPointsInTurn) {
  for (bool high : kPrecisions) {
    SCOPED_TRACE(PrecisionName(high));
    auto graph = MakeGraph(high, 16, 16);
    auto source = PictureSource(*graph, 16, 16, CoordTexel);
    auto quad = Add<KQuadTransformNode>(*graph);
    Link(*graph, *source, *source->outputSlot, *quad, *quad->inputSlot);
    // Bottom-left on the output's bottom-right, and so on round: a quarter turn counter-clockwise.
    quad->SetQuad(Points({{1, 0}, {0, 0}, {0, 1}, {1, 1}}));
    const auto pixels = ExecuteAndRead(*graph, *quad);
    // Going right in the input now goes up in the output, and going up goes left, so u = y and v =
    // 1 - x. Output pixel (0, 0), for example, shows texel (0, 15), the input's top-left.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        EXPECT_TRUE(PixelNear(*pixels, x, y, CoordTexel(y, 15 - x), Tolerance(high))) << x << ", " << y;
  }
}

// Where a quad overlaps itself the result depends on drawing order, and this fixes which triangle
// wins with the order flag off and on.
TEST(TransformNodesTest, OfAFoldedQuadTheTriangleDrawnLastShows) {
  const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip ? "flipped order" : "table order");
    auto graph = MakeGraph(true, 16, 16);
    // The colour tells which side of u = 0.5 a pixel was read from, and so which triangle drew it.
    auto source = PictureSource(*graph, 16, 16, [&](int x, int) { return x < 8 ? red : blue; });
    auto quad = Add<KQuadTransformNode>(*graph);
    Link(*graph, *source, *source->outputSlot, *quad, *quad->inputSlot);
    // q1 and q2 crossed: both triangles share the left edge and overlap over the left quarter.
    // There (q0 q1 q2) shows the input at u = y - x, (q0 q2 q3) at u = x + y.
    quad->SetQuad(Points({{0, 0}, {1, 1}, {0, 1}, {1, 0}}));
    // The points stay the same; the flag swaps which triangle comes last. The two wind in opposite
    // directions, so the test also needs the default cull mode to drop neither.
    quad->SetFlipOrder(KBoolParameter(flip));
    const auto pixels = ExecuteAndRead(*graph, *quad);
    // The pixel's centre is (0.15625, 0.53125). The first triangle reads u = 0.375, which is red,
    // and the second u = 0.6875, which is blue; in table order the second is on top.
    EXPECT_TRUE(PixelNear(*pixels, 2, 8, flip ? red : blue, 1e-6f));
    // Outside the overlap each shows alone.
    EXPECT_TRUE(PixelNear(*pixels, 7, 13, red, 1e-6f));  // only (q0 q1 q2): u = 0.375
    EXPECT_TRUE(PixelNear(*pixels, 7, 2, blue, 1e-6f));  // only (q0 q2 q3): u = 0.625
  }
}

// Runs both windings through the three cull modes. Where the quad is culled the background has to
// show, where it is drawn the source's colour.
TEST(TransformNodesTest, QuadCullsTheWindingItsCullModeNamesOverItsBackground) {
  // The background goes through an 8-bit texel whatever the precision.
  const Color background(0.3f, 0.5f, 0.7f, 1);
  // A channel of 0.5 is 127.5 steps, rounds to 128 and comes back as about 0.502. Comparing with
  // the unrounded colour would be off by that much even on a float graph.
  const Color stored(std::lround(0.3f * 255) / 255.0f, std::lround(0.5f * 255) / 255.0f,
                     std::lround(0.7f * 255) / 255.0f, 1);
  const auto square = Points({{0, 0}, {0, 1}, {1, 1}, {1, 0}});    // clockwise: front faces
  const auto mirrored = Points({{1, 0}, {1, 1}, {0, 1}, {0, 0}});  // counter-clockwise
  struct Case {
    Engine::CullMode cull;
    // Held by reference so that the trace below can name the case by comparing addresses; both
    // lists must outlive the table.
    const std::vector<KVector2Parameter>& quad;
    bool drawn;
  };
  // The mode names the faces that are removed: Front drops the clockwise square and Back its
  // mirror image.
  const Case cases[] = {{Engine::CullMode::Off, square, true},    {Engine::CullMode::Off, mirrored, true},
                        {Engine::CullMode::Front, square, false}, {Engine::CullMode::Front, mirrored, true},
                        {Engine::CullMode::Back, square, true},   {Engine::CullMode::Back, mirrored, false}};
  for (const Case& c : cases) {
    for (bool high : kPrecisions) {
      SCOPED_TRACE(::testing::Message()
                   << "cull " << static_cast<int>(c.cull) << (&c.quad == &square ? " square" : " mirrored")
                   << ", " << PrecisionName(high));
      auto graph = MakeGraph(high, 4, 4);
      auto source = SolidColor(*graph);
      auto quad = Add<KQuadTransformNode>(*graph);
      Link(*graph, *source, *source->outputSlot, *quad, *quad->inputSlot);
      quad->SetQuad(c.quad);
      quad->SetCullMode(KCullModeParameter(c.cull));
      quad->SetBackgroundColor(KColorParameter(background));
      const auto pixels = ExecuteAndRead(*graph, *quad);
      // The enum's number reaches the material as a float property, so its values must match what
      // the shader's cull state expects.
      EXPECT_EQ(quad->GetMaterial()->GetFloat(KQuadTransformNode::KConst::CULL), static_cast<float>(c.cull));
      EXPECT_TRUE(PixelNear(*pixels, 1, 2, c.drawn ? kColor : stored, Tolerance(high)));
    }
  }
}

// A documentation picture drawn from an example the setter would refuse or clamp would show a node
// no user can make.
TEST(TransformNodesTest, EveryExampleValueIsOneTheSetterKeeps) {
  // The titles are written out by hand, so a further transform kind is covered once its title is
  // added here.
  for (const char* title : {"Transform 2D", "Crop", "Mirror", "Skew", "Quad Transform"}) {
    const KNodeKind* kind = KNodeLibrary::FindByName(title);
    ASSERT_NE(kind, nullptr) << title;
    auto node = std::dynamic_pointer_cast<KAbstractTextureNode>(kind->factory(nullptr));
    for (const KParameterDescription& p : DescribeNodeKind(*kind).parameters) {
      // A parameter without an example has nothing to check.
      if (p.example.is_null()) continue;
      ASSERT_TRUE(SetParameter(*node, p.name, p.example)) << title << "." << p.name;
      // Reading the value back shows silent clamping as well as refusal: a crop centre example of
      // 120 would be accepted but come back as 100.
      EXPECT_EQ(CurrentValues(*node)[p.name], p.example) << title << "." << p.name;
    }
  }
}

}  // namespace
}  // namespace KilnTest
