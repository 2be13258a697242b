/*
 * Checks how a gradient is evaluated, how many keys it accepts and how it is stored as JSON. The
 * blend and fixed tests share one helper that builds the same three-colour, two-alpha gradient,
 * then compare Evaluate at chosen times with colours worked out by hand. The remaining tests cover
 * default and empty gradients, the limit of eight keys per list, and a codec that must leave alone
 * what the JSON does not mention.
 */
#include <gtest/gtest.h>

#include "engine/Gradient.h"

using Engine::Color;
using Engine::Gradient;
using Engine::GradientAlphaKey;
using Engine::GradientColorKey;
using Engine::GradientMode;

namespace {

// Red at 0, green at 0.5, blue at 1; alpha 0 at 0.2 and 1 at 0.6. Given out of order on purpose.
Gradient ThreeColours(GradientMode mode) {
  Gradient g;
  g.SetKeys({{Color(0, 0, 1), 1}, {Color(1, 0, 0), 0}, {Color(0, 1, 0), 0.5f}}, {{1, 0.6f}, {0, 0.2f}});
  g.SetMode(mode);
  return g;
}

// Compares channel by channel with a tolerance because blending rounds. The time goes into the
// message since one loop checks several times.
void ExpectColor(const Color& actual, const Color& expected, float time) {
  EXPECT_NEAR(actual.r, expected.r, 1e-6f) << "t=" << time;
  EXPECT_NEAR(actual.g, expected.g, 1e-6f) << "t=" << time;
  EXPECT_NEAR(actual.b, expected.b, 1e-6f) << "t=" << time;
  EXPECT_NEAR(actual.a, expected.a, 1e-6f) << "t=" << time;
}

struct Case {
  float time;
  Color expected;
};

}  // namespace

TEST(Gradient, DefaultIsOpaqueWhiteBlend) {
  const Gradient g;
  EXPECT_EQ(g.Mode(), GradientMode::Blend);
  EXPECT_EQ(g.ColorKeys().size(), 2u);
  for (float t : {-1.0f, 0.0f, 0.4f, 1.0f}) EXPECT_EQ(g.Evaluate(t), Color::White());
}

TEST(Gradient, BlendInterpolatesNeighboursAndClamps) {
  const Gradient g = ThreeColours(GradientMode::Blend);
  // Colour and alpha are looked up separately, each between its own neighbours. At 0.25 the colour
  // is halfway from red (0) to green (0.5), while alpha is (0.25 - 0.2) / (0.6 - 0.2) = 0.125.
  const Case cases[] = {
      {-1, {1, 0, 0, 0}},       {0, {1, 0, 0, 0}},           {0.25f, {0.5f, 0.5f, 0, 0.125f}},
      {0.5f, {0, 1, 0, 0.75f}}, {0.75f, {0, 0.5f, 0.5f, 1}}, {1, {0, 0, 1, 1}},
      {3, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) ExpectColor(g.Evaluate(c.time), c.expected, c.time);
}

TEST(Gradient, FixedStepsToTheNextKey) {
  const Gradient g = ThreeColours(GradientMode::Fixed);
  // A key's value holds up to and including its own time: 0.5 is still green, 0.51 already blue.
  // At 0.1 the next alpha key is the one at 0.2, so alpha is 0; at 0.3 it is the one at 0.6, so
  // alpha is 1.
  const Case cases[] = {
      {-1, {1, 0, 0, 0}},   {0, {1, 0, 0, 0}},     {0.1f, {0, 1, 0, 0}}, {0.3f, {0, 1, 0, 1}},
      {0.5f, {0, 1, 0, 1}}, {0.51f, {0, 0, 1, 1}}, {2, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) ExpectColor(g.Evaluate(c.time), c.expected, c.time);
}

TEST(Gradient, AtMostEightKeysPerList) {
  Gradient g = ThreeColours(GradientMode::Blend);
  std::vector<GradientColorKey> nine(9, GradientColorKey(Color::Black(), 0));
  try {
    g.SetKeys(nine, {});
    FAIL() << "nine colour keys accepted";
  } catch (const Engine::ArgumentException& e) {
    EXPECT_EQ(e.ParamName(), "colorKeys");
  }
  EXPECT_THROW(g.SetKeys({}, std::vector<GradientAlphaKey>(9)), Engine::ArgumentException);
  // Both rejected calls must leave the old keys whole, so the sizes have to be checked before
  // either list is replaced.
  EXPECT_EQ(g, ThreeColours(GradientMode::Blend));

  g.SetKeys(std::vector<GradientColorKey>(8), std::vector<GradientAlphaKey>(8));
  EXPECT_EQ(g.AlphaKeys().size(), 8u);
}

TEST(Gradient, EmptyKeyListsEvaluateOpaqueWhite) {
  Gradient g;
  g.SetKeys({}, {});
  EXPECT_EQ(g.Evaluate(0.5f), Color::White());
}

TEST(Gradient, JsonRoundTripKeepsEveryKey) {
  Gradient original;
  std::vector<GradientColorKey> colours;
  std::vector<GradientAlphaKey> alphas;
  for (int i = 0; i < 8; ++i) {
    // Sevenths and ninths have no exact binary form, so the exact comparison below holds only if
    // the text keeps every bit of each float.
    colours.emplace_back(Color(i / 8.0f, 0.1f * i, 1 - i / 8.0f, 0.3f), i / 7.0f);
    alphas.emplace_back(1 - i / 8.0f, i / 9.0f);
  }
  original.SetKeys(colours, alphas);
  original.SetMode(GradientMode::Fixed);

  Engine::Json::Value json;
  Engine::Json::Codec<Gradient>::Write(json, original);
  Gradient read;
  Engine::Json::Codec<Gradient>::Read(Engine::Json::Parse(json.dump()), read);
  EXPECT_EQ(read, original);
}

TEST(Gradient, JsonReadingKeepsWhatIsMissingAndRejectsTooManyKeys) {
  Gradient g;
  Engine::Json::Codec<Gradient>::Read(Engine::Json::Parse(R"({"mode":1})"), g);
  EXPECT_EQ(g.ColorKeys(), Gradient().ColorKeys());
  EXPECT_EQ(g.Mode(), GradientMode::Fixed);

  std::string nine = R"({"alphaKeys":[)";
  for (int i = 0; i < 9; ++i) nine += std::string(i ? "," : "") + R"({"alpha":1,"time":0})";
  nine += "]}";
  EXPECT_THROW(Engine::Json::Codec<Gradient>::Read(Engine::Json::Parse(nine), g), Engine::FormatException);
  EXPECT_THROW(Engine::Json::Codec<Gradient>::Read(Engine::Json::Parse(R"({"colorKeys":3})"), g),
               Engine::FormatException);
  // Neither failed read may have touched the alpha keys, although the first one did supply a list.
  EXPECT_EQ(g.AlphaKeys(), Gradient().AlphaKeys());
}
