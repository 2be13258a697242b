// Cartesian To Polar and Polar To Cartesian: where each reads, and that each undoes the other
// inside the inscribed circle.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "TextureSources.h"
#include "graph/KNodeDescription.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/polar/KCartesianToPolarNode.h"
#include "nodes/polar/KPolarToCartesianNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::Vector2;

constexpr int kSize = 64;
constexpr float kTau = 2 * std::numbers::pi_v<float>;

/// Each texel holds its own texture coordinate in red and green; a bilinear read anywhere between
/// texel centres returns the point read, so the output shows where each node looked.
Color UvTexel(int x, int y) { return {(x + 0.5f) / kSize, (y + 0.5f) / kSize, 0, 1}; }

/// The point a lookup of `UvTexel` returns for (u, v): itself, held between the outer texel centres.
Vector2 Held(Vector2 uv) { return glm::clamp(uv, Vector2(0.5f / kSize), Vector2(1 - 0.5f / kSize)); }

/// 8 bits hold the coordinates to half a step on the way in and out; float to the filter's weights.
float Tolerance(bool high) { return high ? 1e-4f : 1.0f / 255 + 1e-4f; }

template <class T>
std::shared_ptr<Engine::Texture2D> Convert(bool high, const TexelFunction& texel, int size = kSize) {
  auto graph = MakeGraph(high, size, size);
  auto source = PictureSource(*graph, size, size, texel);
  auto node = Add<T>(*graph);
  Link(*graph, *source, *source->outputSlot, *node, *node->inputSlot);
  return ExecuteAndRead(*graph, *node);
}

TEST(PolarTest, CartesianToPolarRunsTheAngleAcrossAndTheRadiusUp) {
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "float" : "8-bit");
    const auto polar = Convert<KCartesianToPolarNode>(high, UvTexel);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const float angle = kTau * (x + 0.5f) / kSize, radius = 0.5f * (y + 0.5f) / kSize;
        const Vector2 read = Held(Vector2(0.5f) + radius * Vector2(std::cos(angle), std::sin(angle)));
        EXPECT_TRUE(PixelNear(*polar, x, y, Color(read.x, read.y, 0, 1), Tolerance(high))) << x << ", " << y;
      }
    // A quarter of the way across is straight up, the top row the middle of the top edge.
    const Color up = polar->GetPixel(kSize / 4, kSize - 1);
    EXPECT_NEAR(up.r, 0.5f, 0.03f);
    EXPECT_NEAR(up.g, 1.0f, 0.03f);
  }
}

TEST(PolarTest, PolarToCartesianReadsTheAngleCounterClockwiseFromTheRightAndTheRadiusUp) {
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "float" : "8-bit");
    const auto cartesian = Convert<KPolarToCartesianNode>(high, UvTexel);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const Vector2 d = Vector2((x + 0.5f) / kSize, (y + 0.5f) / kSize) - 0.5f;
        float u = std::atan2(d.y, d.x) / kTau;
        u -= std::floor(u);
        // Within a texel of the +x axis the lookup blends the first column with the last.
        if (u * kSize < 1 || u * kSize > kSize - 1) continue;
        const Vector2 read = Held(Vector2(u, 2 * glm::length(d)));
        EXPECT_TRUE(PixelNear(*cartesian, x, y, Color(read.x, read.y, 0, 1), Tolerance(high)))
            << x << ", " << y;
      }
    // Straight above the centre is a quarter of the way across the input.
    EXPECT_NEAR(cartesian->GetPixel(kSize / 2, kSize - 8).r, 0.25f, 0.01f);
  }
}

/// Smooth and periodic across, as pictures passed through polar layouts usually are.
Color Smooth(int x, int y) {
  const float u = (x + 0.5f) / 128, v = (y + 0.5f) / 128;
  return {0.5f + 0.3f * std::sin(kTau * u) * std::cos(kTau * v), 0.5f + 0.2f * std::cos(kTau * (u + v)),
          0.3f + 0.4f * v, 1};
}

TEST(PolarTest, EachUndoesTheOtherInsideTheInscribedCircle) {
  // Two resamplings, the outer ring of the polar layout three times coarser than the picture:
  // within 0.005 of the start for features a texture wide, plus 8-bit rounding twice.
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "float" : "8-bit");
    const float tolerance = 0.005f + (high ? 0 : 1.0f / 255);
    auto graph = MakeGraph(high, 128, 128);
    auto source = PictureSource(*graph, 128, 128, Smooth);
    auto toPolar = Add<KCartesianToPolarNode>(*graph);
    auto back = Add<KPolarToCartesianNode>(*graph);
    auto toCartesian = Add<KPolarToCartesianNode>(*graph);
    auto again = Add<KCartesianToPolarNode>(*graph);
    Link(*graph, *source, *source->outputSlot, *toPolar, *toPolar->inputSlot);
    Link(*graph, *toPolar, *toPolar->outputSlot, *back, *back->inputSlot);
    Link(*graph, *source, *source->outputSlot, *toCartesian, *toCartesian->inputSlot);
    Link(*graph, *toCartesian, *toCartesian->outputSlot, *again, *again->inputSlot);
    graph->Execute();
    const auto roundTrip = ReadBack(graph->GetMainRT(back->GUID()));
    const auto polarRoundTrip = ReadBack(graph->GetMainRT(again->GUID()));
    Engine::EndOfFrame();
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        // Cartesian, polar and back: every pixel of the disc.
        if (glm::length(Vector2(x + 0.5f, y + 0.5f) / 128.0f - 0.5f) < 0.48f) {
          EXPECT_TRUE(PixelNear(*roundTrip, x, y, Smooth(x, y), tolerance)) << "Cartesian " << x << ", " << y;
        }
        // Polar, Cartesian and back: every row but those nearest the centre, which the Cartesian
        // picture holds in a few pixels, and the outermost, which it holds at the edges.
        if (y >= 13 && y < 122) {
          EXPECT_TRUE(PixelNear(*polarRoundTrip, x, y, Smooth(x, y), tolerance))
              << "polar " << x << ", " << y;
        }
      }
  }
}

TEST(PolarTest, NeitherKindStoresAParameter) {
  for (const char* name : {"KCartesianToPolarNode", "KPolarToCartesianNode"}) {
    const KNodeKind* kind = KNodeLibrary::FindByName(name);
    ASSERT_NE(kind, nullptr) << name;
    EXPECT_TRUE(DescribeNodeKind(*kind).parameters.empty()) << name;
    Engine::Json::Value stored;
    std::dynamic_pointer_cast<KAbstractTextureNode>(kind->factory(nullptr))->WriteStored(stored);
    EXPECT_EQ(stored.size(), 2u) << stored.dump();  // guidString and drawState
  }
}

}  // namespace
}  // namespace KilnTest
