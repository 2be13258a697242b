#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "NodeTestSupport.h"
#include "NoiseReference.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"
#include "graph/KNodeDescription.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/noise/KBillowNoiseNode.h"
#include "nodes/noise/KPerlinNoiseNode.h"
#include "nodes/noise/KRidgedNoiseNode.h"
#include "nodes/noise/KValueNoiseNode.h"
#include "nodes/tone/KInvertNode.h"

namespace KilnTest {
namespace {

using Engine::Json::Value;

constexpr const char* kNoiseKinds[] = {"Perlin Noise", "Billow Noise", "Ridged Noise", "Value Noise"};
constexpr const char* kPerlinFamily[] = {"Perlin Noise", "Billow Noise", "Ridged Noise"};

std::shared_ptr<KAbstractTextureNode> Make(const char* title) {
  return std::dynamic_pointer_cast<KAbstractTextureNode>(KNodeLibrary::FindByName(title)->factory(nullptr));
}

/// A noise drawn at size x size: one value per pixel, rows bottom first.
struct Picture {
  int size;
  std::vector<float> values;
  float at(int x, int y) const { return values[static_cast<std::size_t>(y) * size + x]; }
};

/// A new node of the kind with `stored` read over its fields as a stored graph gives them (no
/// setter clamps them), drawn alone.
Picture Draw(const char* title, int size, bool highPrecision, const Value& stored = Value::object()) {
  auto graph = MakeGraph(highPrecision, size, size);
  auto node = Make(title);
  node->ReadStored(stored);
  graph->GraphData()->AddNode(node);
  graph->Execute();
  const auto pixels = ReadBack(graph->GetMainRT(node->GUID()));
  Picture picture{size, {}};
  for (std::size_t i = 0; i < pixels->PixelsFloat().size(); i += 4)
    picture.values.push_back(pixels->PixelsFloat()[i]);
  Engine::EndOfFrame();
  return picture;
}

Value Fields(int scale, int seed, float variant = 0) {
  return {{"scale", {{"value", scale}}}, {"seed", {{"value", seed}}}, {"variant", {{"value", variant}}}};
}

float MeanDifference(const Picture& a, const Picture& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.values.size(); ++i) sum += std::abs(a.values[i] - b.values[i]);
  return static_cast<float>(sum / static_cast<double>(a.values.size()));
}

TEST(NoiseTest, SettersKeepScaleAndSeedAtLeastOneAndVariantInTheUnitRange) {
  struct Case {
    int given, stored;
  };
  const Case intCases[] = {{-7, 1}, {0, 1}, {1, 1}, {2, 2}, {40, 40}};
  for (const char* title : kNoiseKinds) {
    SCOPED_TRACE(title);
    auto node = Make(title);
    for (const Case& c : intCases) {
      // Through the kind's own setters ...
      if (auto perlin = std::dynamic_pointer_cast<KPerlinNoiseNode>(node)) {
        perlin->SetScale(KIntParameter(c.given));
        perlin->SetSeed(KIntParameter(c.given));
        EXPECT_EQ(perlin->Scale().value, c.stored);
        EXPECT_EQ(perlin->Seed().value, c.stored);
      } else {
        auto value = std::dynamic_pointer_cast<KValueNoiseNode>(node);
        value->SetScale(KIntParameter(c.given));
        value->SetSeed(KIntParameter(c.given));
        EXPECT_EQ(value->Scale().value, c.stored);
        EXPECT_EQ(value->Seed().value, c.stored);
      }
      // ... and by name, as the command line and the editor set them.
      ASSERT_TRUE(SetParameter(*node, "scale", c.given));
      Value stored;
      node->WriteStored(stored);
      EXPECT_EQ(stored["scale"]["value"], c.stored);
    }
  }
  const std::pair<float, float> variantCases[] = {{-0.5f, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {1.7f, 1}};
  for (const char* title : kPerlinFamily) {
    auto node = std::dynamic_pointer_cast<KPerlinNoiseNode>(Make(title));
    for (auto [given, stored] : variantCases) {
      node->SetVariant(KFloatParameter(given));
      EXPECT_EQ(node->Variant().value, stored) << title << " given " << given;
    }
  }
}

TEST(NoiseTest, BillowAndRidgedArePassesOfThePerlinShaderWithExactlyItsFields) {
  const int passes[] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kPerlinFamily[i]);
    auto graph = MakeGraph(false, 4, 4);
    auto node = std::dynamic_pointer_cast<KPerlinNoiseNode>(Make(kPerlinFamily[i]));
    graph->GraphData()->AddNode(node);
    // An RGBA consumer downstream changes nothing: the noise is single-channel.
    auto invert = Add<KInvertNode>(*graph);
    Link(*graph, *node, *node->outputSlot, *invert, *invert->inputSlot);
    graph->Execute();
    EXPECT_EQ(node->ShaderPass(), passes[i]);
    EXPECT_EQ(node->Descriptor().shader, "Hidden/Kiln/PerlinNoise");
    EXPECT_EQ(node->GetMaterial()->Shader()->Name(), "Hidden/Kiln/PerlinNoise");
    EXPECT_TRUE(node->GetMaterial()->ShaderKeywords().empty());
    EXPECT_EQ(graph->GetMainRT(node->GUID())->Format(), Engine::RenderTextureFormat::R8);
    EXPECT_TRUE(invert->GetMaterial()->IsKeywordEnabled("RRR"));
    Value stored;
    node->WriteStored(stored);
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"guidString", "drawState", "scale", "seed", "variant"}));
    Engine::EndOfFrame();
  }
}

TEST(NoiseTest, TheVariantMatrixTurnsAboutZAndIsTheIdentityAtZero) {
  EXPECT_EQ(KPerlinNoiseNode::VariantMatrix(0), Engine::Matrix4x4(1));
  // A broken stored value turns nothing.
  EXPECT_EQ(KPerlinNoiseNode::VariantMatrix(std::numeric_limits<float>::quiet_NaN()), Engine::Matrix4x4(1));
  // Rows (cos, -sin) and (sin, cos); glm indexes [column][row].
  for (float variant : {0.25f, 0.1f, 1.0f}) {
    const float theta = variant * 360 * 0.017453292f;
    const Engine::Matrix4x4 m = KPerlinNoiseNode::VariantMatrix(variant);
    const Engine::Matrix4x4 expected(std::cos(theta), std::sin(theta), 0, 0, -std::sin(theta),
                                     std::cos(theta), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row) EXPECT_NEAR(m[col][row], expected[col][row], 1e-6f) << variant;
  }
  auto graph = MakeGraph(false, 4, 4);
  auto node = Add<KPerlinNoiseNode>(*graph);
  graph->Execute();
  EXPECT_EQ(node->GetMaterial()->GetMatrix(KPerlinNoiseNode::KConst::VARIANT), Engine::Matrix4x4(1));
  EXPECT_EQ(node->GetMaterial()->GetFloat(Engine::Shader::PropertyToID("_Scale")), 5.0f);
  EXPECT_EQ(node->GetMaterial()->GetFloat(Engine::Shader::PropertyToID("_Seed")), 1.0f);
  Engine::EndOfFrame();
}

// The noises of each kind at a few parameters against the CPU formula, at both precisions.
TEST(NoiseTest, PointsMatchTheLatticeFormulas) {
  struct Case {
    const char* title;
    int scale, seed;
    float variant;
  };
  const Case cases[] = {{"Perlin Noise", 5, 1, 0},       {"Perlin Noise", 1, 3, 0.6f},
                        {"Billow Noise", 12, 99, 0.25f}, {"Ridged Noise", 7, 2, 1},
                        {"Value Noise", 5, 1, 0},        {"Value Noise", 2, 123456, 0}};
  for (const Case& c : cases)
    for (bool high : {false, true}) {
      SCOPED_TRACE(std::string(c.title) + " scale " + std::to_string(c.scale) + (high ? " high" : " normal"));
      Value fields = Fields(c.scale, c.seed, c.variant);
      if (std::string(c.title) == "Value Noise") fields.erase("variant");
      const Picture picture = Draw(c.title, 32, high, fields);
      const int pass = std::string(c.title) == "Billow Noise"   ? 1
                       : std::string(c.title) == "Ridged Noise" ? 2
                                                                : 0;
      for (auto [x, y] : {std::pair{0, 0}, {31, 31}, {5, 17}, {16, 16}, {29, 2}}) {
        const float u = (x + 0.5f) / 32, v = (y + 0.5f) / 32;
        const float expected = std::string(c.title) == "Value Noise"
                                   ? ValueNoise(u, v, c.scale, c.seed)
                                   : PerlinPass(pass, GradientNoise(u, v, c.scale, c.seed, c.variant));
        EXPECT_NEAR(picture.at(x, y), expected, Tolerance(high)) << "pixel (" << x << ", " << y << ")";
      }
    }
}

/// How much more the picture steps from its right column to its left one than the neighbouring
/// columns step, at worst over the rows.
float SeamExcessAlongX(const Picture& p) {
  const int n = p.size;
  float worst = -1;
  for (int y = 0; y < n; ++y) {
    const float seam = std::abs(p.at(0, y) - p.at(n - 1, y));
    const float neighbours =
        std::max(std::abs(p.at(n - 1, y) - p.at(n - 2, y)), std::abs(p.at(1, y) - p.at(0, y)));
    worst = std::max(worst, seam - neighbours);
  }
  return worst;
}

Picture Transposed(const Picture& p) {
  Picture t{p.size, p.values};
  for (int y = 0; y < p.size; ++y)
    for (int x = 0; x < p.size; ++x) t.values[static_cast<std::size_t>(x) * p.size + y] = p.at(x, y);
  return t;
}

// The left column continues the right one and the bottom row the top one: the step across the
// seam is no bigger than the steps beside it, within 0.01; a seam that did not tile would jump by
// tenths.
TEST(NoiseTest, EveryNoiseTilesAcrossTheImageEdges) {
  for (const char* title : kNoiseKinds)
    for (int scale : {1, 5, 13}) {
      SCOPED_TRACE(std::string(title) + " scale " + std::to_string(scale));
      const Picture picture = Draw(title, 256, true, Fields(scale, 4, 0.4f));
      EXPECT_LE(SeamExcessAlongX(picture), 0.01f);
      EXPECT_LE(SeamExcessAlongX(Transposed(picture)), 0.01f);
    }
}

// A pixel of a 256 x 256 render against the 2 x 2 pixels of a 1024 x 1024 render whose centres
// surround its centre.
TEST(NoiseTest, A256AndA1024RenderAgreeWhenResampled) {
  for (const char* title : kNoiseKinds) {
    SCOPED_TRACE(title);
    const Picture small = Draw(title, 256, true, Fields(5, 9, 0.7f));
    const Picture large = Draw(title, 1024, true, Fields(5, 9, 0.7f));
    float worst = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const float resampled = (large.at(4 * x + 1, 4 * y + 1) + large.at(4 * x + 2, 4 * y + 1) +
                                 large.at(4 * x + 1, 4 * y + 2) + large.at(4 * x + 2, 4 * y + 2)) /
                                4;
        worst = std::max(worst, std::abs(small.at(x, y) - resampled));
      }
    // Smooth noise agrees to a few thousandths; a fold of Billow or Ridged is rounded by the 2 x 2
    // average a little more.
    EXPECT_LT(worst, 0.01f);
  }
}

TEST(NoiseTest, RendersAreBitIdenticalAndSeedAndVariantChangeThePattern) {
  for (const char* title : kNoiseKinds)
    for (bool high : {false, true}) {
      SCOPED_TRACE(std::string(title) + (high ? " high" : " normal"));
      const bool perlin = std::string(title) != "Value Noise";
      const Picture first = Draw(title, 128, high, Fields(5, 1));
      const Picture again = Draw(title, 128, high, Fields(5, 1));
      ASSERT_EQ(first.values.size(), again.values.size());
      EXPECT_EQ(std::memcmp(first.values.data(), again.values.data(), first.values.size() * sizeof(float)),
                0);
      EXPECT_GT(MeanDifference(first, Draw(title, 128, high, Fields(5, 2))), 0.05f);
      if (!perlin) continue;
      EXPECT_GT(MeanDifference(first, Draw(title, 128, high, Fields(5, 1, 0.25f))), 0.05f);
      // A full turn is the same gradients, up to rounding.
      const Picture turned = Draw(title, 128, high, Fields(5, 1, 1.0f));
      for (std::size_t i = 0; i < first.values.size(); ++i)
        ASSERT_NEAR(turned.values[i], first.values[i], high ? 1e-5f : 1.0f / 255);
    }
}

TEST(NoiseTest, OutputLiesInTheUnitRangeAndSpansMostOfIt) {
  for (const char* title : kNoiseKinds)
    for (int seed : {1, 77}) {
      SCOPED_TRACE(std::string(title) + " seed " + std::to_string(seed));
      const Picture p = Draw(title, 256, true, Fields(8, seed, 0.1f));
      const auto [low, high] = std::ranges::minmax(p.values);
      EXPECT_GE(low, 0.0f);
      EXPECT_LE(high, 1.0f);
      EXPECT_GT(high - low, 0.6f);
    }
}

// Stored graphs are read unclamped: a scale below 1 draws as scale 1, and any stored number draws
// values in [0, 1].
TEST(NoiseTest, OutOfRangeStoredValuesDrawClampedNoise) {
  for (const char* title : kNoiseKinds) {
    SCOPED_TRACE(title);
    const Picture one = Draw(title, 64, true, Fields(1, 3));
    for (int scale : {0, -40}) {
      const Picture clamped = Draw(title, 64, true, Fields(scale, 3));
      EXPECT_EQ(clamped.values, one.values) << "scale " << scale;
    }
    for (const Value& fields : {Fields(std::numeric_limits<int>::max(), 3),
                                Fields(5, std::numeric_limits<int>::min()), Fields(5, 0, 1e30f)}) {
      const Picture p = Draw(title, 64, true, fields);
      EXPECT_TRUE(std::ranges::all_of(p.values, [](float v) { return v >= 0 && v <= 1; })) << fields.dump();
    }
  }
  // A variant that is no number turns nothing.
  auto graph = MakeGraph(true, 16, 16);
  auto node = Add<KPerlinNoiseNode>(*graph);
  node->SetVariant(KFloatParameter(std::numeric_limits<float>::quiet_NaN()));
  graph->Execute();
  const auto pixels = ReadBack(graph->GetMainRT(node->GUID()));
  const Picture straight = Draw("Perlin Noise", 16, true);
  for (int i = 0; i < 16 * 16; ++i)
    EXPECT_EQ(pixels->PixelsFloat()[static_cast<std::size_t>(i) * 4], straight.values[i]);
  Engine::EndOfFrame();
}

}  // namespace
}  // namespace KilnTest
