/*
 * Checks a node that scatters copies of a shape over tiles, from its random numbers up to its
 * finished pixels. A second implementation of the generator predicts placement, rotation and
 * colour shifts, and the node's results are compared with those predictions draw by draw, so the
 * order of draws matters as much as their values. Placement is tested on the CPU through
 * GetMatrices. The drawing tests build a small graph, execute it and read the node's output back.
 * They end the frame themselves once the pixels have been examined.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "GeneratorFormulas.h"
#include "NodeTestSupport.h"
#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "nodes/gradients/KGradientLinearNode.h"
#include "nodes/splatter/KSplatterNode.h"
#include "nodes/splatter/KSubtractiveRandom.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::Matrix4x4;
using Engine::Texture2D;
using Engine::Vector2;

/// Knuth's subtractive method as the stored format fixes it, written from its description: a
/// table s[1..55] seeded from |seed| through 161803398 and the (21 i mod 55) shuffle, mixed four
/// times, then draw k replaces s[a] by s[a] - s[b] with a = k mod 55 and b = (k + 21) mod 55
/// (both counted 1..55), all modulo M = 2^31 - 1 on 32-bit signed integers that wrap.
class ReferenceSubtractive {
 public:
  // The modulus is held in 64 bits so that sums and differences are formed without overflow; Wrap
  // then brings them back to what 32 bits would hold.
  static constexpr std::int64_t M = 2147483647;

  explicit ReferenceSubtractive(std::int32_t seed) {
    // std::abs of the smallest 32-bit integer has no 32-bit result, so that seed is treated as M,
    // the largest one.
    const std::int64_t a =
        seed == std::numeric_limits<std::int32_t>::min() ? M : std::abs(std::int64_t{seed});
    // Large seeds make mj negative: for M it is 161803398 - 2147483647 = -1985680249. It goes into
    // s[55] without a correction, which is why later subtractions can leave the 32-bit range.
    std::int64_t mj = Wrap(161803398 - a), mk = 1;
    s[55] = mj;
    for (int i = 1; i <= 54; ++i) {
      // 21 and 55 share no factor, so i = 1..54 reaches each slot 1..54 exactly once and never
      // gives 0. The first slots are 21, 42 and 8.
      const int at = 21 * i % 55;
      s[at] = mk;
      // mk becomes the previous two values' difference, brought back to non-negative by adding M.
      // mj must then take the value just stored, not the new mk, or the sequence goes wrong.
      mk = Wrap(mj - mk);
      if (mk < 0) mk = Wrap(mk + M);
      mj = s[at];
    }
    // Mixing works in place, so the order of i matters. i = 1 reads s[32], i = 24 reads s[55], and
    // from i = 25 on, which reads s[1], the partner has already been changed in the same round.
    for (int round = 0; round < 4; ++round)
      for (int i = 1; i <= 55; ++i) {
        // When s[55] is still negative, subtracting it can exceed 2^31 - 1. Wrap turns that into a
        // negative number, and the next line adds M, as 32-bit arithmetic would.
        s[i] = Wrap(s[i] - s[1 + (i + 30) % 55]);
        if (s[i] < 0) s[i] = Wrap(s[i] + M);
      }
  }

  std::int64_t Next() {
    // The first draw pairs s[1] with s[22]. At k = 34 the second index returns to 1 and reads the
    // result of the first draw.
    const int a = static_cast<int>(k % 55) + 1, b = static_cast<int>((k + 21) % 55) + 1;
    ++k;
    std::int64_t r = Wrap(s[a] - s[b]);
    // M itself is lowered to M - 1 before negative values are raised by M, which keeps the result
    // in 0..M - 1. The corrected value is stored back, because later draws subtract it.
    if (r == M) --r;
    if (r < 0) r += M;
    s[a] = r;
    return r;
  }
  /// A draw as the node uses it: single precision, clamped to [0, 1].
  float Next01() {
    // The upper end can be reached: 2147483646 / 2147483647 is nearer to 1 than to the next
    // smaller float, so the cast gives exactly 1.0f.
    return std::clamp(static_cast<float>(static_cast<double>(Next()) * (1.0 / M)), 0.0f, 1.0f);
  }

 private:
  /// The value as a 32-bit signed integer holds it after wrapping.
  static std::int64_t Wrap(std::int64_t v) {
    // Keeps the low 32 bits, then reads the upper half of that range as negative. 2147483648
    // becomes -2147483648, while -1 passes through 4294967295 and comes back as -1.
    v &= 0xffffffff;
    return v >= (std::int64_t{1} << 31) ? v - (std::int64_t{1} << 32) : v;
  }

  // Slot 0 stays unused so that the indices can run from 1 to 55 as in the description.
  std::int64_t s[56] = {};
  std::int64_t k = 0;
};

TEST(SplatterTest, TheGeneratorGivesTheSubtractiveSequenceForEverySeed) {
  // Published first values of this generator.
  const std::pair<std::int32_t, std::vector<std::int32_t>> published[] = {
      {0, {1559595546, 1755192844, 1649316166}},
      {1, {534011718, 237820880, 1002897798}},
      {42, {1434747710}},
  };
  // These fixed values anchor the node's generator independently of ReferenceSubtractive, so a
  // mistake shared by both implementations would still show for these seeds.
  for (const auto& [seed, values] : published) {
    KSubtractiveRandom random(seed);
    for (std::int32_t value : values) EXPECT_EQ(random.NextSample(), value) << "seed " << seed;
  }
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // 161803398 and 161803399 make the first table entry 0 and -1, the two sides of the sign change.
  // kMin and kMax exercise the special seed and the largest magnitude.
  for (std::int32_t seed : {0, 1, 42, 100, -1, -7, -500, 161803398, 161803399, -999999999, kMin, kMax}) {
    SCOPED_TRACE(seed);
    KSubtractiveRandom random(seed);
    ReferenceSubtractive reference(seed);
    // 2000 draws go round the 55-entry table more than 36 times, so replaced entries are
    // themselves reused many times.
    for (int i = 0; i < 2000; ++i) {
      const std::int32_t value = random.NextSample();
      ASSERT_EQ(value, reference.Next()) << "draw " << i;
      ASSERT_GE(value, 0);
      ASSERT_LT(value, KSubtractiveRandom::kModulus);
    }
    // New generators are made here because the ones above have advanced. The doubles are compared
    // exactly, so the node has to scale by the reciprocal in the same way.
    EXPECT_EQ(KSubtractiveRandom(seed).NextDouble(), ReferenceSubtractive(seed).Next() * (1.0 / 2147483647));
  }
  // A seed and its negation seed alike; the most negative seed as the largest.
  KSubtractiveRandom negative(-12345), positive(12345), lowest(kMin), highest(kMax);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(negative.NextSample(), positive.NextSample());
    EXPECT_EQ(lowest.NextSample(), highest.NextSample());
  }
}

TEST(SplatterTest, SettersClampAsTheirRangesSay) {
  KSplatterNode node;
  node.SetTileX(KIntParameter(0));
  node.SetTileY(KIntParameter(-3));
  node.SetInstancePerTile(KIntParameter(-1));
  EXPECT_EQ(node.TileX().value, 1);
  EXPECT_EQ(node.TileY().value, 1);
  EXPECT_EQ(node.InstancePerTile().value, 1);
  node.SetBaseOffset(KVector2Parameter({2, -5}));
  EXPECT_EQ(node.BaseOffset().value, Vector2(1, -1));
  node.SetOffsetMapMultiplier(KFloatParameter(1.5f));
  node.SetRotationMapMultiplier(KFloatParameter(-1));
  // 0.25 lies inside 0..1 and has to come through unchanged, whereas the two multipliers before it
  // are pulled to opposite ends of that range.
  node.SetScaleMapMultiplier(KFloatParameter(0.25f));
  EXPECT_EQ(node.OffsetMapMultiplier().value, 1.0f);
  EXPECT_EQ(node.RotationMapMultiplier().value, 0.0f);
  EXPECT_EQ(node.ScaleMapMultiplier().value, 0.25f);
  node.SetRotationMin(KFloatParameter(-400));
  node.SetRotationMax(KFloatParameter(400));
  EXPECT_EQ(node.RotationMin().value, -360.0f);
  EXPECT_EQ(node.RotationMax().value, 360.0f);
  node.SetHueVariation(KIntParameter(200));
  node.SetSaturationVariation(KIntParameter(-150));
  node.SetLightnessVariation(KIntParameter(150));
  EXPECT_EQ(node.HueVariation().value, 180);
  EXPECT_EQ(node.SaturationVariation().value, -100);
  EXPECT_EQ(node.LightnessVariation().value, 100);
  node.SetMaskThreshold(KFloatParameter(2));
  EXPECT_EQ(node.MaskThreshold().value, 1.0f);
  // Replacing setters take any value.
  node.SetOffsetMinX(KFloatParameter(-7));
  node.SetBaseScale(KVector2Parameter({-3, 40}));
  node.SetBaseRotation(KFloatParameter(1000));
  EXPECT_EQ(node.OffsetMinX().value, -7.0f);
  EXPECT_EQ(node.BaseScale().value, Vector2(-3, 40));
  EXPECT_EQ(node.BaseRotation().value, 1000.0f);
}

// With a single texel the map has one value everywhere, so it treats the tiles alike.
std::shared_ptr<Texture2D> Constant(float red) {
  auto map = std::make_shared<Texture2D>(1, 1, Engine::TextureFormat::RGBA32, false);
  map->SetPixel(0, 0, Color(red, red, red, 1));
  return map;
}

// The first index picks a basis vector and m[3] is the translation. The rotation checks below read
// the same layout, with m[0] as the turned x axis and m[1] as the turned y axis.
Vector2 Position(const Matrix4x4& m) { return {m[3][0], m[3][1]}; }

TEST(SplatterTest, DefaultsPlaceOneTileSizedInstancePerTileFromTheSeeds) {
  KSplatterNode node;
  const auto white = Constant(1);
  const auto matrices = node.GetMatrices(*white, *white, *white, *white);
  ASSERT_EQ(matrices.size(), 16u);
  // Offsets and rotations come from separate generators. 100 and 200 are the seeds a new node has,
  // since none is set here.
  ReferenceSubtractive offsets(100), rotations(200);
  for (std::size_t i = 0; i < matrices.size(); ++i) {
    SCOPED_TRACE(i);
    // Columns outermost, then rows.
    const float cx = 0.25f * (static_cast<float>(i / 4) + 0.5f),
                cy = 0.25f * (static_cast<float>(i % 4) + 0.5f);
    // Each instance takes two offset draws, x before y. Separate initialisers keep that order,
    // which the arguments of one call would not.
    const float tx = offsets.Next01(), ty = offsets.Next01();
    // The default offset range is -1..1 in units of the whole output, not of a tile, so a draw of
    // 0.75 moves the instance by half the output.
    EXPECT_FLOAT_EQ(Position(matrices[i]).x, cx + (-1 + 2 * tx));
    EXPECT_FLOAT_EQ(Position(matrices[i]).y, cy + (-1 + 2 * ty));
    // A rotation draw of 0.5 means no turn, as the default range is -360..360 degrees.
    const float angle = (-360 + 720 * rotations.Next01()) * Engine::Mathf::Deg2Rad;
    const Matrix4x4& m = matrices[i];
    EXPECT_NEAR(m[0][0], 0.25f * std::cos(angle), 1e-6f);
    EXPECT_NEAR(m[0][1], 0.25f * std::sin(angle), 1e-6f);
    EXPECT_NEAR(m[1][0], -0.25f * std::sin(angle), 1e-6f);
    EXPECT_NEAR(m[1][1], 0.25f * std::cos(angle), 1e-6f);
  }
}

TEST(SplatterTest, TheMaskDropsInstancesWithoutMovingTheOthers) {
  KSplatterNode node;
  node.SetTileX(KIntParameter(8));
  node.SetTileY(KIntParameter(8));
  node.SetInstancePerTile(KIntParameter(2));
  const auto white = Constant(1), half = Constant(0.5f), zero = Constant(0);
  const auto all = node.GetMatrices(*white, *white, *white, *white);
  ASSERT_EQ(all.size(), 128u);
  // A black mask removes each candidate even at the default threshold.
  EXPECT_TRUE(node.GetMatrices(*white, *white, *white, *zero).empty());
  node.SetMaskThreshold(KFloatParameter(0));
  EXPECT_EQ(node.GetMatrices(*white, *white, *white, *half).size(), 128u)
      << "above the threshold counts as 1";
  node.SetMaskThreshold(KFloatParameter(1));

  std::vector<std::vector<Matrix4x4>> masked;
  for (int seed : {500, 501, -77}) {
    // Only the mask seed changes between passes. The offset seed stays the same, so the candidates
    // keep the positions they have in `all`.
    node.SetMaskRandomSeed(KIntParameter(seed));
    masked.push_back(node.GetMatrices(*white, *white, *white, *half));
  }
  for (const auto& kept : masked) {
    // If each of 128 candidates is kept with chance one half, 64 are expected with a standard
    // deviation near 5.7. The limits lie about six deviations away on both sides.
    EXPECT_GT(kept.size(), 30u);
    EXPECT_LT(kept.size(), 98u);
    // The kept instances sit where the same candidates sit with nothing dropped, in order.
    std::size_t next = 0;
    // `next` moves only forward, so a kept instance that is out of order finds no match. Positions
    // are compared exactly, which works because both lists are computed from the same draws.
    for (const Matrix4x4& m : kept) {
      while (next < all.size() && Position(all[next]) != Position(m)) ++next;
      ASSERT_LT(next, all.size()) << "a position that no candidate has";
      // Stepping past the match keeps one candidate from accounting for two kept instances.
      ++next;
    }
  }
  EXPECT_NE(masked[0].size(), masked[1].size());
}

TEST(SplatterTest, ColourShiftsFollowTheHslSeedWithinTheirVariations) {
  KSplatterNode node;
  node.SetHueVariation(KIntParameter(-90));
  node.SetSaturationVariation(KIntParameter(40));
  node.SetLightnessVariation(KIntParameter(-100));
  const auto shifts = node.GetColorShifts(50);
  // 400 is the seed a new node uses for colour shifts. Each instance takes three draws, in the
  // order hue, saturation, lightness.
  ReferenceSubtractive hsl(400);
  for (const Engine::Vector3& s : shifts) {
    // Hue is divided by 180, so a shift of 1 means half a turn, and the variation's sign gives the
    // direction: a draw of 0.5 with -90 gives -0.25. The other two are fractions of 100.
    EXPECT_FLOAT_EQ(s.x, hsl.Next01() * -90 / 180.0f);
    EXPECT_FLOAT_EQ(s.y, hsl.Next01() * 40 / 100.0f);
    EXPECT_FLOAT_EQ(s.z, hsl.Next01() * -100 / 100.0f);
    EXPECT_GE(s.x, -0.5f);
    EXPECT_LE(s.x, 0.0f);
  }
}

TEST(SplatterTest, OverflowTestsCompareEachCornerStrictlyWithTheEdges) {
  using Corners = std::array<Vector2, 4>;
  struct Row {
    Corners corners;
    bool left, right, bottom, top;
  };
  // The first square touches the four edges and crosses none. The second has its lowest corner
  // exactly at y = 0, so it counts as over the left edge only. The last one is larger than the
  // output and crosses each edge.
  const Row rows[] = {
      {{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}, false, false, false, false},
      {{{{-0.1f, 0.2f}, {0.1f, 0.4f}, {0.3f, 0.2f}, {0.1f, 0.0f}}}, true, false, false, false},
      {{{{0.9f, 0.95f}, {0.9f, 1.05f}, {1.1f, 1.05f}, {1.1f, 0.95f}}}, false, true, false, true},
      {{{{0.4f, -0.2f}, {0.4f, 0.1f}, {0.6f, 0.1f}, {0.6f, -0.2f}}}, false, false, true, false},
      {{{{-3, -3}, {-3, 4}, {4, 4}, {4, -3}}}, true, true, true, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(KSplatterNode::IsOverflowLeft(row.corners), row.left);
    EXPECT_EQ(KSplatterNode::IsOverflowRight(row.corners), row.right);
    EXPECT_EQ(KSplatterNode::IsOverflowBottom(row.corners), row.bottom);
    EXPECT_EQ(KSplatterNode::IsOverflowTop(row.corners), row.top);
  }
}

/// A Splatter of white, opaque copies of a solid shape over black, in a graph of `size`.
struct SplatterGraph {
  std::shared_ptr<KGraph> graph;
  std::shared_ptr<KSplatterNode> node;

  // `high` selects the graph's precision. The shape is a solid colour, so an instance's outline in
  // the output is its whole quad.
  SplatterGraph(int size, bool high, Color shape = Color::White()) : graph(MakeGraph(high, size, size)) {
    node = Add<KSplatterNode>(*graph);
    auto source = SolidColor(*graph, shape);
    Link(*graph, *source, *source->outputSlot, *node, *node->shapeSlot);
  }
  /// One copy, unturned, of `size` tiles at `position` (the single tile's centre plus the offset).
  void Single(Vector2 position, float size) {
    // The only tile has its centre at (0.5, 0.5), so position (0, 0) needs a base offset of (-0.5,
    // -0.5). The setter clamps to -1..1, which limits positions to -0.5..1.5 on each axis.
    node->SetBaseOffset(KVector2Parameter(position - Vector2(0.5f)));
    // Equal ends make the random draws irrelevant. The setters are called through member pointers
    // on the raw pointer, because shared_ptr has no ->* operator.
    for (auto set : {&KSplatterNode::SetOffsetMinX, &KSplatterNode::SetOffsetMaxX,
                     &KSplatterNode::SetOffsetMinY, &KSplatterNode::SetOffsetMaxY})
      (node.get()->*set)(KFloatParameter(0));
    node->SetTileX(KIntParameter(1));
    node->SetTileY(KIntParameter(1));
    node->SetRotationMin(KFloatParameter(0));
    node->SetRotationMax(KFloatParameter(0));
    // Scale counts in tiles, and a single tile is the whole output, so `size` is also the fraction
    // of the output covered.
    node->SetBaseScale(KVector2Parameter({size, size}));
  }
  // Does not end the frame; the callers do that after they have read the pixels.
  std::shared_ptr<Texture2D> Run() {
    graph->Execute();
    return ReadBack(graph->GetMainRT(node->GUID()));
  }
};

TEST(SplatterTest, AnInstanceOverACornerIsDrawnInEachOfTheFourCorners) {
  for (bool high : {false, true}) {
    SplatterGraph s(64, high);
    s.Single({0, 0}, 0.25f);  // spans -0.125..0.125 on both axes: 8 pixels into each corner
    const auto pixels = s.Run();
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // 0.125 of 64 pixels is 8. The copy crosses the left and the bottom edge, so it must
        // reappear across each edge and also diagonally; repeating it along one axis at a time
        // would leave the far corner black.
        const bool inCorner = (x < 8 || x >= 56) && (y < 8 || y >= 56);
        ASSERT_TRUE(PixelNear(*pixels, x, y, inCorner ? Color::White() : Color::Black(), Tolerance(high)));
      }
    Engine::EndOfFrame();
  }
}

/// Centroids of the 4-connected blobs of pixels whose red is above one half, in texture coordinates.
std::vector<Vector2> BlobCentroids(const Texture2D& pixels) {
  const int w = pixels.Width(), h = pixels.Height();
  std::vector<int> seen(static_cast<std::size_t>(w * h), 0);
  std::vector<Vector2> centroids;
  for (int start = 0; start < w * h; ++start) {
    if (seen[start] || pixels.GetPixel(start % w, start / w).r <= 0.5f) continue;
    double sx = 0, sy = 0;
    int count = 0;
    std::vector<int> stack = {start};
    seen[start] = 1;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      // Adding 0.5 measures from pixel centres. Pixels 10 and 11 of a row 256 wide average to 11 /
      // 256, the border between them.
      sx += p % w + 0.5, sy += p / w + 0.5, ++count;
      const int x = p % w, y = p / w;
      for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const int q = ny * w + nx;
        // A pixel is marked when it is pushed, not when it is popped, so two neighbours cannot
        // push it twice and weight the centroid.
        if (!seen[q] && pixels.GetPixel(nx, ny).r > 0.5f) seen[q] = 1, stack.push_back(q);
      }
    }
    centroids.emplace_back(static_cast<float>(sx / count / w), static_cast<float>(sy / count / h));
  }
  return centroids;
}

TEST(SplatterTest, BlobsSitWherePlacementPutsThemWithTheOffsetMapSampledAtTileCentres) {
  for (bool withMap : {false, true}) {
    SCOPED_TRACE(withMap ? "offset map u" : "no maps");
    SplatterGraph s(256, true);
    auto& node = *s.node;
    // Small copies that stay inside their tiles, turned at random.
    node.SetOffsetMinX(KFloatParameter(-0.05f));
    node.SetOffsetMaxX(KFloatParameter(0.05f));
    node.SetOffsetMinY(KFloatParameter(-0.05f));
    node.SetOffsetMaxY(KFloatParameter(0.05f));
    // 0.3 of a 0.25 tile is 0.075, with a half diagonal of about 0.053. With an offset of at most
    // 0.05 that reaches 0.103 from the tile's centre, less than the 0.125 to its edge, so blobs
    // cannot merge.
    node.SetBaseScale(KVector2Parameter({0.3f, 0.3f}));
    node.SetOffsetRandomSeed(KIntParameter(-31));
    auto map = Constant(1);
    if (withMap) {
      // A ramp of u: tiles further right move further. Its 8-bit copy is what placement reads.
      auto ramp = Add<KGradientLinearNode>(*s.graph);
      Link(*s.graph, *ramp, *ramp->outputSlot, node, *node.offsetMapSlot);
      map = std::make_shared<Texture2D>(256, 256, Engine::TextureFormat::RGBA32, false);
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) map->SetPixel(x, y, Color((x + 0.5f) / 256, 0, 0, 1));
    }
    const auto white = Constant(1);
    const auto expected = node.GetMatrices(*map, *white, *white, *white);
    const auto blobs = BlobCentroids(*s.Run());
    // Must stop the test on a mismatch: with no blobs, the nearest one below would be the end
    // iterator.
    ASSERT_EQ(blobs.size(), expected.size());
    for (const Matrix4x4& m : expected) {
      const Vector2 p = Position(m);
      const auto nearest =
          std::ranges::min_element(blobs, {}, [&](Vector2 b) { return glm::distance(b, p); });
      // Half a pixel is allowed, since a centroid is averaged from whole pixels.
      EXPECT_LT(glm::distance(*nearest, p), 0.5f / 256) << "instance at (" << p.x << ", " << p.y << ")";
    }
    Engine::EndOfFrame();
  }
}

TEST(SplatterTest, TwoExecutionsDrawTheSameImage) {
  SplatterGraph s(128, false);
  s.node->SetTileX(KIntParameter(6));
  s.node->SetTileY(KIntParameter(5));
  s.node->SetInstancePerTile(KIntParameter(3));
  s.node->SetBaseScale(KVector2Parameter({0.4f, 0.6f}));
  s.node->SetHueVariation(KIntParameter(120));
  // `auto` copies the pixels, so they outlive the temporary texture returned by Run.
  const auto first = s.Run()->GetPixels();
  // Passes only if the random sequences restart from their seeds on each execution instead of
  // continuing. ExecuteAt below asks the same of running from this node.
  EXPECT_EQ(s.Run()->GetPixels(), first);
  s.graph->ExecuteAt(s.node->GUID());
  EXPECT_EQ(ReadBack(s.graph->GetMainRT(s.node->GUID()))->GetPixels(), first);
  Engine::EndOfFrame();
}

/// (hue in turns, saturation, lightness) of an RGB colour, and back: the hexcone model.
Engine::Vector3 ToHsl(Engine::Vector3 c) {
  const float high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
  const float l = (high + low) / 2, d = high - low;
  // Greys have no hue, and returning early avoids dividing by a zero difference.
  if (d <= 0) return {0, 0, l};
  const float s = d / (1 - std::abs(2 * l - 1));
  // (0.8, 0.3, 0.2) has l = 0.5, d = 0.6 and s = 0.6; its hue is 0.1 / 0.6 sixths, about 0.028
  // turns. The added 6 keeps hues between magenta and red from going negative.
  float h = high == c.r   ? (c.g - c.b) / d + (c.g < c.b ? 6 : 0)
            : high == c.g ? (c.b - c.r) / d + 2
                          : (c.r - c.g) / d + 4;
  return {h / 6, s, l};
}
Engine::Vector3 FromHsl(Engine::Vector3 hsl) {
  // Chroma, then the three channels by where the hue falls on the wheel.
  const float c = (1 - std::abs(2 * hsl.z - 1)) * hsl.y, h6 = hsl.x * 6;
  const float x = c * (1 - std::abs(std::fmod(h6, 2.0f) - 1)), m = hsl.z - c / 2;
  // A hue of exactly 1 falls back to sector 0. Negative hues would give a negative index, so
  // callers pass a value in 0..1.
  const int sector = static_cast<int>(std::floor(h6)) % 6;
  const Engine::Vector3 rgb[] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
  return rgb[sector] + Engine::Vector3(m);
}

TEST(SplatterTest, EachInstanceIsShiftedInHueSaturationAndLightness) {
  const Engine::Vector3 shape(0.8f, 0.3f, 0.2f);
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "high" : "normal");
    SplatterGraph s(8, high, Color(shape.r, shape.g, shape.b, 1));
    s.Single({0.5f, 0.5f}, 1);  // covers the whole output exactly
    s.node->SetHueVariation(KIntParameter(150));
    s.node->SetSaturationVariation(KIntParameter(-60));
    s.node->SetLightnessVariation(KIntParameter(30));
    s.node->SetHslRandomSeed(KIntParameter(9));
    ReferenceSubtractive hsl(9);
    const float th = hsl.Next01(), ts = hsl.Next01(), tl = hsl.Next01();
    Engine::Vector3 shifted = ToHsl(shape);
    // The shift counts half turns, hence the factor 0.5: a draw of 0.6 gives a shift of 0.5, which
    // is a quarter turn. Hue wraps around, while saturation and lightness stop at 0 and 1.
    shifted.x = Formula::Fract(shifted.x + 0.5f * th * 150 / 180);
    shifted.y = std::clamp(shifted.y + ts * -60 / 100, 0.0f, 1.0f);
    shifted.z = std::clamp(shifted.z + tl * 30 / 100, 0.0f, 1.0f);
    const Engine::Vector3 rgb = FromHsl(shifted);
    const auto pixels = s.Run();
    EXPECT_TRUE(PixelNear(*pixels, 4, 4, Color(rgb.r, rgb.g, rgb.b, 1), high ? 1e-5f : 1.0f / 255));
    // The material receives the shift in half turns, before that halving.
    EXPECT_NEAR(s.node->GetMaterial()->GetFloat(KSplatterNode::KConst::HUE_SHIFT), th * 150 / 180, 1e-7f);
    Engine::EndOfFrame();
  }
}

TEST(SplatterTest, StoredCountsOfZeroDrawTheBackgroundAndHugeOnesAreRefusedNamingTheNode) {
  SplatterGraph s(16, true);
  s.node->SetBackgroundColor(KColorParameter(Color(0.2f, 0.4f, 0.6f, 1)));
  const std::string guid = s.node->GUID().ToString();
  // Reading stored data goes round the setter, which would raise 0 to 1. The background colour is
  // absent from this JSON and has to keep the value set above.
  s.node->ReadStored(
      Engine::Json::Parse(R"({"guidString":")" + guid + R"(","instancePerTile":{"value":0}})"));
  const auto background = s.Run();
  for (int i = 0; i < 16 * 16; ++i)
    ASSERT_TRUE(PixelNear(*background, i % 16, i / 16, Color(0.2f, 0.4f, 0.6f, 1), 1e-6f));

  for (
      const char* counts :
      {R"("tileX":{"value":1024},"tileY":{"value":1024},"instancePerTile":{"value":2})",
       R"("tileX":{"value":2147483647},"tileY":{"value":2147483647},"instancePerTile":{"value":2147483647})"}) {
    // The counts multiply to 2097152, twice the limit, and then to about 9.9e27, which overflows
    // even 64 bits and must not pass as a small number after wrapping.
    s.node->ReadStored(Engine::Json::Parse(R"({"guidString":")" + guid + R"(",)" + counts + "}"));
    const auto start = std::chrono::steady_clock::now();
    try {
      s.graph->Execute();
      ADD_FAILURE() << "no error for " << counts;
    } catch (const Engine::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("Splatter node " + guid + ": "), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("more than the 1048576 instances"), std::string::npos) << e.what();
    }
    // The refusal has to come before any placement work, which would take far longer for such
    // counts.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  }
  // Just under the bound is placed.
  s.node->ReadStored(Engine::Json::Parse(
      R"({"guidString":")" + guid +
      R"(","tileX":{"value":1024},"tileY":{"value":1024},"instancePerTile":{"value":1}})"));
  // 1024 * 1024 * 1 equals 1048576, and only more than that is refused. The black mask drops the
  // candidates, so the result is empty although the count was accepted.
  const auto white = Constant(1), zero = Constant(0);
  EXPECT_TRUE(s.node->GetMatrices(*white, *white, *white, *zero).empty());
  Engine::EndOfFrame();
}

}  // namespace
}  // namespace KilnTest
