#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NodeTestSupport.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"
#include "graph/KGraphData.h"
#include "nodes/blur/KBlurNode.h"
#include "nodes/blur/KBlurStages.h"
#include "nodes/blur/KGaussianBlurNode.h"
#include "nodes/blur/KSharpenNode.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::Texture2D;

/// An image of `width` x `height` as four float channels per pixel, bottom row first.
struct Image {
  int width = 0, height = 0;
  std::vector<float> v;
  // Channels are interleaved and rows follow one another: in an image 5 wide, channel 3 of pixel
  // (2, 1) is at (5 + 2) * 4 + 3 = 31. There is no range check, so callers wrap their coordinates
  // first.
  float& At(int x, int y, int c) { return v[(static_cast<std::size_t>(y) * width + x) * 4 + c]; }
  float At(int x, int y, int c) const { return v[(static_cast<std::size_t>(y) * width + x) * 4 + c]; }
};

/// Noise in every channel, from a fixed seed, quantised to 8 bits so that both precisions start
/// from the same values.
Image Noise(int width, int height) {
  // The generator's raw output is used because the standard fixes its sequence, whereas the
  // results of the standard distributions may differ between libraries.
  std::mt19937 random(7);
  Image image{width, height, std::vector<float>(static_cast<std::size_t>(width) * height * 4)};
  for (float& value : image.v) value = static_cast<float>(random() % 256) / 255;
  return image;
}

/// The separable blur of `image` along both axes with weights `kernel(d)` for |d| <= reach,
/// normalised, wrapping around the edges.
Image CpuBlur(const Image& image, int reach, const std::function<double(int)>& kernel) {
  std::vector<double> w;
  double total = 0;
  // Weights are stored from index 0, so offset d is found at w[d + reach].
  for (int d = -reach; d <= reach; ++d) total += w.emplace_back(kernel(d));
  // With a sum of 1 a uniform image comes out unchanged, and `kernel` may return weights of any
  // scale.
  for (double& x : w) x /= total;
  Image across = image, out = image;
  // The remainder of a negative number is negative or zero in C++, hence the second step: for i =
  // -7 and n = 5, -2 + 5 gives 3. This also holds when the reach is several times the size of the
  // image.
  auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int d = -reach; d <= reach; ++d) sum += w[d + reach] * image.At(wrap(x + d, image.width), y, c);
        across.At(x, y, c) = static_cast<float>(sum);
      }
  // The second pass must read `across`, not `image`; otherwise the horizontal blur would be lost.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int d = -reach; d <= reach; ++d)
          sum += w[d + reach] * across.At(x, wrap(y + d, image.height), c);
        out.At(x, y, c) = static_cast<float>(sum);
      }
  return out;
}

/// The true Gaussian of sigma = r / 3, summed out to 6 sigma (around the image as often as it takes).
Image CpuGaussian(const Image& image, int radius) {
  const double sigma = radius / 3.0;
  // Radius 0 makes sigma 0, and the weight at the centre would be 0 divided by 0, so the image is
  // returned before any weight is computed.
  if (radius == 0) return image;
  // At 6 sigma the weight has fallen to about exp(-18), or 1.5e-8 of the centre, far below what
  // the comparison can see. The reach is about twice the radius.
  return CpuBlur(image, static_cast<int>(std::ceil(6 * sigma)),
                 [&](int d) { return std::exp(-0.5 * d * d / (sigma * sigma)); });
}

// Equal weights become 1 / (2 * radius + 1) per axis: radius 1 averages 3 by 3 pixels, and radius
// 0 leaves the image as it is.
Image CpuBox(const Image& image, int radius) {
  return CpuBlur(image, radius, [](int) { return 1.0; });
}

// A float format keeps the values from being rounded before the filter reads them, and point
// filtering keeps neighbouring texels from mixing. Apply comes last, after pixels and filter mode
// are set.
std::shared_ptr<Texture2D> ToTexture(const Image& image) {
  auto texture =
      std::make_shared<Texture2D>(image.width, image.height, Engine::TextureFormat::RGBAFloat, false, true);
  std::copy(image.v.begin(), image.v.end(), texture->PixelsFloat().begin());
  texture->SetFilterMode(Engine::FilterMode::Point);
  texture->Apply();
  return texture;
}

/// The worst difference of any channel of any pixel, and where.
struct Worst {
  float difference = 0;
  int x = 0, y = 0;
};
// Runs over the size of `expected`, so `pixels` must be at least as large. If nothing differs, the
// result is 0 at (0, 0).
Worst Compare(const Texture2D& pixels, const Image& expected) {
  Worst worst;
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x) {
      const Color p = pixels.GetPixel(x, y);
      const float got[4] = {p.r, p.g, p.b, p.a};
      for (int c = 0; c < 4; ++c) {
        const float d = std::abs(got[c] - expected.At(x, y, c));
        if (d > worst.difference) worst = {d, x, y};
      }
    }
  return worst;
}

/// `image` through a filter node set up by `set`, read back.
template <class Node>
std::shared_ptr<Texture2D> Filtered(const Image& image, bool high, const std::function<void(Node&)>& set) {
  // The graph gets the size of the image, so that one texel of the source matches one pixel of the
  // target and no scaling adds an error.
  auto graph = MakeGraph(high, image.width, image.height);
  auto source = Add<KLoadTextureNode>(*graph);
  source->SetCustomTexture(ToTexture(image));
  auto node = Add<Node>(*graph);
  set(*node);
  Link(*graph, *source, *source->outputSlot, *node, *node->inputSlot);
  graph->Execute();
  // The graph ends with this function, so the result is read into a texture of its own first.
  auto pixels = ReadBack(graph->GetMainRT(node->GUID()));
  Engine::EndOfFrame();
  return pixels;
}

template <class Node>
std::shared_ptr<Texture2D> Blurred(const Image& image, int radius, bool high) {
  return Filtered<Node>(image, high, [&](Node& node) { node.SetRadius(KIntParameter(radius)); });
}

// Shifts the image with wrap-around: in a width of 64, dx = 32 moves column 40 to column 8. The
// offsets must not be negative, as the remainder could then be negative too.
Image Rolled(const Image& image, int dx, int dy) {
  Image out = image;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < 4; ++c)
        out.At((x + dx) % image.width, (y + dy) % image.height, c) = image.At(x, y, c);
  return out;
}

// Brings drawn pixels back into the layout of Image, so that one result can serve as the
// expectation for another.
Image FromTexture(const Texture2D& pixels) {
  Image image{pixels.Width(), pixels.Height(), {}};
  for (const Color& c : pixels.GetPixels()) image.v.insert(image.v.end(), {c.r, c.g, c.b, c.a});
  return image;
}

// Radii cover each way a pass is drawn: in one stage (up to 1), texel by texel along each axis (up
// to 6), on the coarse grid (Gaussian from 7), pair by pair along each axis (box, when no block
// size suits) and through block means (box); the odd sizes have no block size and no whole grid
// spacing, and the tiny one is narrower than the radius, so that the blur wraps more than once.
TEST(BlurTest, GaussianBlurIsTheGaussianOfAThirdOfTheRadiusEverywhereEdgesIncluded) {
  for (auto [w, h] : {std::pair{128, 96}, {67, 53}, {5, 3}}) {
    const Image image = Noise(w, h);
    for (int radius : {0, 1, 2, 3, 6, 7, 10, 50, 100}) {
      // One reference serves both precisions, because the noise consists of 8-bit steps that
      // either target can hold.
      const Image expected = CpuGaussian(image, radius);
      for (bool high : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << w << " x " << h << " radius " << radius << (high ? " high" : " normal"));
        const Worst worst = Compare(*Blurred<KGaussianBlurNode>(image, radius, high), expected);
        // Multiplying by 255 expresses the difference in 8-bit steps; up to two are allowed, for
        // float targets as well.
        EXPECT_LE(worst.difference * 255, 2.0f) << "at (" << worst.x << ", " << worst.y << ")";
      }
    }
  }
}

/// How much the mean square of `error` (over all channels and all rows, or when `alongY` all
/// columns) swings with `cycles` periods per image: the amplitude of that wave in its profile.
double MeanSquareSwing(const Image& error, int cycles, bool alongY) {
  const int n = alongY ? error.height : error.width, lines = alongY ? error.width : error.height;
  double re = 0, im = 0;
  for (int i = 0; i < n; ++i) {
    double meanSquare = 0;
    for (int line = 0; line < lines; ++line)
      for (int c = 0; c < 4; ++c) {
        const double e = alongY ? error.At(line, i, c) : error.At(i, line, c);
        meanSquare += e * e / (4 * lines);
      }
    const double phase = 2 * std::numbers::pi * cycles * i / n;
    re += meanSquare * std::cos(phase);
    im += meanSquare * std::sin(phase);
  }
  return 2 * std::hypot(re, im) / n;
}

// A Gaussian drawn on a coarser grid and interpolated back errs by how far each pixel lies from
// the grid's texels, and a Normal node downstream turns that into a visible lattice. On noise such
// an error is noise too, but its size swings with the grid's period. So besides the worst error at
// float precision, the error's size may not swing with the period of such a grid by more than a
// twentieth of the tolerance: the grid the large radii are drawn on (spacing sigma / 3), and a
// coarser one (0.866 sigma, a usual choice) that left a lattice. At 8 bits the blur must round once: what
// lies between the two axes keeps more than 8 bits.
TEST(BlurTest, GaussianBlurIsExactAtEveryRadiusWithNoGridInItsError) {
  const Image image = Noise(128, 96);
  for (int radius : {0, 1, 2, 6, 7, 10, 33, 100}) {
    const Image expected = CpuGaussian(image, radius);
    for (bool high : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "radius " << radius << (high ? " float" : " 8-bit"));
      const Image got = FromTexture(*Blurred<KGaussianBlurNode>(image, radius, high));
      Image error = got;
      float worst = 0;
      for (std::size_t i = 0; i < got.v.size(); ++i)
        worst = std::max(worst, std::abs(error.v[i] = got.v[i] - expected.v[i]));
      EXPECT_LE(worst, high ? 2e-4f : 1.0f / 255);
      if (!high || radius < 7) continue;
      for (auto [alongY, spacing] :
           {std::pair{false, 1 / 3.0}, {true, 1 / 3.0}, {false, 0.866}, {true, 0.866}}) {
        const int size = alongY ? image.height : image.width;
        const int cells = static_cast<int>(std::ceil(size / (spacing * radius / 3)));
        if (cells >= size / 2) continue;
        EXPECT_LE(std::sqrt(MeanSquareSwing(error, cells, alongY)), 1e-5)
            << cells << " cycles along " << (alongY ? "y" : "x");
      }
    }
  }
}

TEST(BlurTest, BlurIsTheBoxOfTheRadiusEverywhereEdgesIncluded) {
  // Zero stands for "no block size". Both other results divide the image evenly: 128 is 32 blocks
  // of 4, and 96 is 12 blocks of 8.
  EXPECT_EQ(KBlurStages::BoxBlockSize(128, 20), 4);
  EXPECT_EQ(KBlurStages::BoxBlockSize(96, 100), 8);
  EXPECT_EQ(KBlurStages::BoxBlockSize(67, 100), 0) << "a prime size has no block size";
  EXPECT_EQ(KBlurStages::BoxBlockSize(128, 3), 0) << "too small a box to gain";
  for (auto [w, h] : {std::pair{128, 96}, {67, 53}, {5, 3}}) {
    const Image image = Noise(w, h);
    for (int radius : {0, 1, 2, 3, 20, 100}) {
      const Image expected = CpuBox(image, radius);
      for (bool high : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << w << " x " << h << " radius " << radius << (high ? " high" : " normal"));
        const Worst worst = Compare(*Blurred<KBlurNode>(image, radius, high), expected);
        EXPECT_LE(worst.difference * 255, 2.0f) << "at (" << worst.x << ", " << worst.y << ")";
      }
    }
  }
}

// KBlurStages picks passes by number and switches stages at radii that the shaders spell out again
// in GLSL: the node shaders' pass per radius, the stage shader's passes in file order, and the
// radius up to which KilnBlur.glsl sums texel by texel, as its compiler sees it.
TEST(BlurTest, TheStagesPlanWithThePassesAndRadiiOfTheShaders) {
  using C = KBlurStages::KConst;
  for (std::string_view name : {KBlurNode::KConst::SHADER, KGaussianBlurNode::KConst::SHADER}) {
    const auto shader = Engine::Shader::Find(name);
    ASSERT_TRUE(shader) << name;
    EXPECT_EQ(shader->PassCount(), KBlurStages::kMaxRadius + 1) << name;
  }
  std::vector<std::pair<std::string, int>> passes = {{"Axis", C::PASS_AXIS},
                                                     {"BSpline", C::PASS_BSPLINE},
                                                     {"BlockMeans", C::PASS_BLOCK_MEANS},
                                                     {"BoxWithBlocks", C::PASS_BOX_WITH_BLOCKS}};
  for (int r = 2; r <= KBlurStages::kTapsMaxRadius; ++r)
    passes.emplace_back("BoxTaps" + std::to_string(r), C::PASS_BOX_TAPS + r - 2);
  for (int r = 2; r <= KBlurStages::kGaussianTapsMaxRadius; ++r)
    passes.emplace_back("GaussianTaps" + std::to_string(r), C::PASS_GAUSSIAN_TAPS + r - 2);
  const auto stage = Engine::Shader::Find(C::SHADER);
  ASSERT_TRUE(stage);
  EXPECT_EQ(stage->PassCount(), static_cast<int>(passes.size()));
  for (const auto& [name, pass] : passes) EXPECT_EQ(stage->FindPass(name), pass) << name;

  const auto probe = Engine::Testing::MaterialFrom("Test/BlurTapsMaxRadius", R"(
#include "KilnInput.glsl"
#include "KilnBlur.glsl"
out vec4 fragColor;
#fragment
void main() { fragColor = vec4(float(KILN_BLUR_TAPS_MAX_RADIUS), float(KILN_BLUR_GAUSSIAN_TAPS_MAX_RADIUS), 0, 0); }
)");
  auto target = std::make_shared<Engine::RenderTexture>(1, 1, 0, Engine::RenderTextureFormat::ARGBFloat);
  Engine::Testing::DrawQuad(target, *probe);
  const Color radii = ReadBack(target)->GetPixel(0, 0);
  EXPECT_EQ(radii.r, static_cast<float>(KBlurStages::kTapsMaxRadius));
  EXPECT_EQ(radii.g, static_cast<float>(KBlurStages::kGaussianTapsMaxRadius));
  Engine::Object::DestroyImmediate(target);
}

// On both sides of each radius where KBlurStages changes how it draws, each kernel is still its blur.
TEST(BlurTest, EachKernelHoldsAcrossTheRadiiWhereTheStagesChange) {
  // Wider than the largest Gaussian reach summed texel by texel (30), so that it is summed so.
  const Image image = Noise(72, 40);
  for (int radius : {KBlurStages::kOneStageMaxRadius, KBlurStages::kOneStageMaxRadius + 1,
                     KBlurStages::kTapsMaxRadius, KBlurStages::kTapsMaxRadius + 1,
                     KBlurStages::kGaussianTapsMaxRadius, KBlurStages::kGaussianTapsMaxRadius + 1})
    for (bool high : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "radius " << radius << (high ? " high" : " normal"));
      Worst worst = Compare(*Blurred<KBlurNode>(image, radius, high), CpuBox(image, radius));
      EXPECT_LE(worst.difference * 255, 2.0f) << "box at (" << worst.x << ", " << worst.y << ")";
      worst = Compare(*Blurred<KGaussianBlurNode>(image, radius, high), CpuGaussian(image, radius));
      EXPECT_LE(worst.difference * 255, 2.0f) << "Gaussian at (" << worst.x << ", " << worst.y << ")";
    }
}

TEST(BlurTest, SharpenMovesEachPixelAwayFromItsFourNeighboursAcrossTheEdgesToo) {
  const Image image = Noise(32, 24);
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "high" : "normal");
    const auto pixels =
        Filtered<KSharpenNode>(image, high, [](KSharpenNode& n) { n.SetIntensity(KFloatParameter(0.3f)); });
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) {
        float expected[4];
        for (int c = 0; c < 3; ++c) {
          // Adding the size less one steps back by one without going negative: at x = 0, (0 + 31)
          // % 32 is 31, the opposite edge.
          const float around = image.At((x + 31) % 32, y, c) + image.At((x + 1) % 32, y, c) +
                               image.At(x, (y + 23) % 24, c) + image.At(x, (y + 1) % 24, c);
          // In a flat area the bracket is zero and nothing changes. A pixel of 0.6 among
          // neighbours of 0.5 becomes 0.6 + 0.3 * (2.4 - 2.0) = 0.72.
          expected[c] = image.At(x, y, c) + 0.3f * (4 * image.At(x, y, c) - around);
          // Sharpening overshoots [0, 1] on noise; an 8-bit target cuts that off, while a float
          // target keeps it.
          if (!high) expected[c] = std::clamp(expected[c], 0.0f, 1.0f);
        }
        expected[3] = image.At(x, y, 3);
        ASSERT_TRUE(PixelNear(*pixels, x, y, Color(expected[0], expected[1], expected[2], expected[3]),
                              Tolerance(high) + 1e-5f));
      }
  }
}

// Filtering commutes with rolling the image by half its size: the seam is filtered as the inside
// is, so a tileable input stays tileable.
TEST(BlurTest, TheFiltersOfATileableInputAreTileable) {
  // Rolling by half the size brings the old edges to the middle and puts former inner pixels at
  // the edges.
  const Image image = Noise(64, 48), rolled = Rolled(image, 32, 24);
  using Filter = std::function<std::shared_ptr<Texture2D>(const Image&)>;
  // Small and large radii are both listed, because they are drawn in different ways and each has
  // its own handling of the edges.
  const std::vector<std::pair<const char*, Filter>> filters = {
      {"gaussian 3", [](const Image& i) { return Blurred<KGaussianBlurNode>(i, 3, true); }},
      {"gaussian 40", [](const Image& i) { return Blurred<KGaussianBlurNode>(i, 40, true); }},
      {"box 2", [](const Image& i) { return Blurred<KBlurNode>(i, 2, true); }},
      {"box 30", [](const Image& i) { return Blurred<KBlurNode>(i, 30, true); }},
      {"sharpen",
       [](const Image& i) {
         return Filtered<KSharpenNode>(i, true, [](KSharpenNode& n) { n.SetIntensity(KFloatParameter(2)); });
       }},
  };
  for (const auto& [name, filter] : filters) {
    SCOPED_TRACE(name);
    // One side filters and then rolls, the other rolls and then filters. Both are float results of
    // the same node, so the limit is much tighter than against the CPU reference.
    const Image once = Rolled(FromTexture(*filter(image)), 32, 24);
    const Worst worst = Compare(*filter(rolled), once);
    EXPECT_LE(worst.difference * 255, 0.1f) << "at (" << worst.x << ", " << worst.y << ")";
  }
}

TEST(BlurTest, SettersClampAndStoredRadiiOutsideThePassesDrawTheNearestPass) {
  KBlurNode blur;
  KGaussianBlurNode gaussian;
  EXPECT_EQ(blur.Radius().value, 1);
  EXPECT_EQ(gaussian.Radius().value, 1);
  for (auto [set, stored] : {std::pair{150, 100}, {-5, 0}, {37, 37}}) {
    blur.SetRadius(KIntParameter(set));
    gaussian.SetRadius(KIntParameter(set));
    EXPECT_EQ(blur.Radius().value, stored);
    EXPECT_EQ(gaussian.Radius().value, stored);
  }
  KSharpenNode sharpen;
  sharpen.SetIntensity(KFloatParameter(-2));
  // The intensity has a lower bound of 0, but 3.5 is kept, so it is not limited to 1.
  EXPECT_EQ(sharpen.Intensity().value, 0.0f);
  sharpen.SetIntensity(KFloatParameter(3.5f));
  EXPECT_EQ(sharpen.Intensity().value, 3.5f);

  const Image image = Noise(24, 16);
  for (auto [stored, drawn] : {std::pair{150, 100}, {-5, 0}}) {
    // The init-capture makes a plain copy, because a structured binding could not be captured
    // directly before C++20.
    auto read = [stored = stored](KGaussianBlurNode& n) {
      // ReadStored goes round the clamping setter. The node's own GUID is written back, so that it
      // keeps the identity under which it was added to the graph.
      n.ReadStored(Engine::Json::Parse(R"({"guidString":")" + n.GUID().ToString() +
                                       R"(","radius":{"value":)" + std::to_string(stored) + "}}"));
    };
    const Worst worst = Compare(*Filtered<KGaussianBlurNode>(image, true, read),
                                FromTexture(*Blurred<KGaussianBlurNode>(image, drawn, true)));
    // An exact zero is expected, since the limited radius should lead to the very same draw.
    EXPECT_EQ(worst.difference, 0.0f) << "stored " << stored;
  }
}

// Takes one node through a gray input, an RGBA input and no input, with the same material
// throughout. The float must therefore be written again for each draw, zero included. Uniform
// inputs suffice, as a normalised blur leaves them unchanged.
template <class Node>
void ExpectRrrFloat() {
  auto graph = MakeGraph(false, 8, 8);
  auto node = Add<Node>(*graph);
  node->SetRadius(KIntParameter(20));
  auto gray = Add<KGrayFillNode>(*graph);
  auto edge = Link(*graph, *gray, *gray->outputSlot, *node, *node->inputSlot);
  graph->Execute();
  const auto material = node->GetMaterial();
  EXPECT_EQ(material->GetFloat(KBlurStages::KConst::RRR), 1.0f);
  EXPECT_EQ(material->GetTexture(KBlurStages::KConst::MAIN_TEX), graph->GetMainRT(gray->GUID()));
  // The fill node is left at its default, which is expected to be 51/255, or 0.2.
  const float g = 51 / 255.0f;  // a gray input reads as gray in every colour channel
  EXPECT_TRUE(
      PixelNear(*ReadBack(graph->GetMainRT(node->GUID())), 3, 5, Color(g, g, g, 1), Tolerance(false)));

  graph->GraphData()->RemoveEdges({edge->GUID()});
  auto rgba = SolidColor(*graph);
  // The variable takes the new edge, so that the later removal disconnects this link and not the
  // one already gone.
  edge = Link(*graph, *rgba, *rgba->outputSlot, *node, *node->inputSlot);
  graph->Execute();
  EXPECT_EQ(material->GetFloat(KBlurStages::KConst::RRR), 0.0f);
  EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(node->GUID())), 3, 5, kColor, Tolerance(false)));

  graph->GraphData()->RemoveEdges({edge->GUID()});
  graph->Execute();
  // Without an input the flag must not keep an old value, and the target is expected to be
  // transparent black.
  EXPECT_EQ(material->GetFloat(KBlurStages::KConst::RRR), 0.0f);
  EXPECT_TRUE(
      PixelNear(*ReadBack(graph->GetMainRT(node->GUID())), 3, 5, Color(0, 0, 0, 0), Tolerance(false)));
  EXPECT_TRUE(material->ShaderKeywords().empty());
  Engine::EndOfFrame();
}

TEST(BlurTest, TheBlursSayGrayThroughTheirRrrFloatAndTouchNoKeyword) {
  ExpectRrrFloat<KBlurNode>();
  ExpectRrrFloat<KGaussianBlurNode>();
}

TEST(BlurTest, StageTexturesStayInThePoolUntilItIsCleanedUp) {
  // Taken before the graph exists, so that the last check covers everything the graph brought into
  // being.
  const int before = Engine::Texture::LiveGpuTextureCount();
  auto graph = MakeGraph(false, 64, 64);
  auto source = SolidColor(*graph);
  for (int radius : {5, 60}) {
    auto gaussian = Add<KGaussianBlurNode>(*graph);
    gaussian->SetRadius(KIntParameter(radius));
    Link(*graph, *source, *source->outputSlot, *gaussian, *gaussian->inputSlot);
    auto box = Add<KBlurNode>(*graph);
    box->SetRadius(KIntParameter(radius));
    Link(*graph, *source, *source->outputSlot, *box, *box->inputSlot);
  }
  graph->Execute();
  Engine::EndOfFrame();
  const int afterFirst = Engine::Texture::LiveGpuTextureCount();
  // The graph has five nodes, the source and four blurs, so more than five new textures means that
  // stage textures are still alive besides the targets.
  EXPECT_GT(afterFirst, before + 5) << "targets and stage textures";
  graph->Execute();
  Engine::EndOfFrame();
  // The second run must find its stage textures in the pool; new ones would raise the count on
  // every run.
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), afterFirst);
  // CleanUp must release the pooled textures as well as the targets; the count is read after
  // EndOfFrame, as it was for the earlier figures.
  graph->CleanUp();
  Engine::EndOfFrame();
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), before);
}

}  // namespace
}  // namespace KilnTest
