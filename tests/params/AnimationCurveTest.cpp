/*
 * Checks animation curves through their public interface: evaluation between, at and beyond the
 * keys, the factory functions, weighted tangents, editing of keys and the JSON codec. Expected
 * values are worked out by hand from the cubic Hermite form or from properties of the curve, such
 * as flat ends. Most tests share one asymmetric curve from Skewed, whose value at time 0.5 is the
 * reference for the weighted tests as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/AnimationCurve.h"

using Engine::AnimationCurve;
using Engine::Keyframe;
using Engine::WeightedMode;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Rising with slope 1 out of (0, 0), arriving flat at (2, 1): asymmetric, and the 2-wide interval
// shows whether tangents are scaled by it.
AnimationCurve Skewed() { return AnimationCurve({Keyframe(0, 0, 0, 1), Keyframe(2, 1, 0, 0)}); }

}  // namespace

TEST(AnimationCurve, EvaluatesHermiteBetweenKeysAndClampsOutside) {
  const AnimationCurve c = Skewed();
  struct Case {
    float time, expected;
  } cases[] = {
      {0, 0},          {2, 1},  // at keys
      {0.5f, 0.4375f},          // h10 * dt * m0 + h01 at s = 0.25
      {1, 0.75f},               // s = 0.5
      {-5, 0},         {7, 1},  // clamped to the end keys
  };
  // At time 0.5, h10 is 0.140625 and h01 is 0.15625, so 0.140625 * 2 * 1 + 0.15625 = 0.4375.
  // Without scaling the tangent by the interval it would be 0.296875.
  for (const Case& k : cases) EXPECT_NEAR(c.Evaluate(k.time), k.expected, 1e-6f) << k.time;
}

TEST(AnimationCurve, DegenerateCurves) {
  EXPECT_EQ(AnimationCurve().Evaluate(0.3f), 0.0f);
  const AnimationCurve one({Keyframe(0.5f, 4)});
  EXPECT_EQ(one.Evaluate(-1), 4.0f);
  EXPECT_EQ(one.Evaluate(3), 4.0f);
  // Both ends have time 1, so only one key is made.
  EXPECT_EQ(AnimationCurve::Linear(1, 2, 1, 5).Length(), 1);
  EXPECT_TRUE(std::isnan(Skewed().Evaluate(std::nanf(""))));
}

TEST(AnimationCurve, Factories) {
  const AnimationCurve identity = AnimationCurve::Linear(0, 0, 1, 1);
  // 31 divides 1023, so the last sample falls exactly on 1.
  for (int i = 0; i < 1024; i += 31) EXPECT_NEAR(identity.Evaluate(i / 1023.0f), i / 1023.0f, 1e-6f);
  EXPECT_EQ(identity.Evaluate(1.0f), 1.0f);

  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6f);
  // An ease gives about 0.0003 here; a straight line would give 0.01 and fail.
  EXPECT_NEAR(ease.Evaluate(0.01f), 0.0f, 1e-3f);  // flat start
  EXPECT_NEAR(ease.Evaluate(0.99f), 1.0f, 1e-3f);  // flat end

  const AnimationCurve flat = AnimationCurve::Constant(0, 1, 0.25f);
  EXPECT_EQ(flat.Evaluate(0.6f), 0.25f);
}

TEST(AnimationCurve, InfiniteTangentHoldsLeftValue) {
  const AnimationCurve step({Keyframe(0, 1, 0, kInf), Keyframe(1, 3)});
  EXPECT_EQ(step.Evaluate(0.99f), 1.0f);
  EXPECT_EQ(step.Evaluate(1.0f), 3.0f);
}

TEST(AnimationCurve, DefaultWeightsMatchUnweightedCurve) {
  AnimationCurve weighted = Skewed();
  Keyframe a = weighted[0], b = weighted[1];
  // The interval is shaped by the first key's outgoing handle and the second's incoming one, so
  // these two modes make both of its handles weighted.
  a.weightedMode = WeightedMode::Out;
  b.weightedMode = WeightedMode::In;
  // a and b are copies, so changes to them reach the curve only through SetKeys.
  weighted.SetKeys({a, b});
  EXPECT_NEAR(weighted.Evaluate(0.5f), 0.4375f, 1e-5f);

  a.outWeight = 0.9f;  // a heavier outgoing handle pulls the curve further along the slope
  weighted.SetKeys({a, b});
  EXPECT_GT(weighted.Evaluate(0.5f), 0.4375f + 0.01f);
}

TEST(AnimationCurve, KeyEditingKeepsKeysSorted) {
  AnimationCurve c({Keyframe(1, 10), Keyframe(0, 0)});
  EXPECT_EQ(c[0].time, 0.0f);

  EXPECT_EQ(c.AddKey(0.5f, 5), 1);
  EXPECT_EQ(c.AddKey(0.5f, 7), -1);  // a key already has that time
  EXPECT_EQ(c.Length(), 3);

  // The keys are at 0, 0.5 and 1. Moving the first to 2 puts it last, and the returned index is
  // its new place.
  EXPECT_EQ(c.MoveKey(0, Keyframe(2, 20)), 2);
  EXPECT_EQ(c[2].value, 20.0f);
  EXPECT_EQ(c.MoveKey(0, Keyframe(1, 11)), 0);  // time 1 is taken: the key stays at 0.5
  EXPECT_EQ(c[0].time, 0.5f);
  EXPECT_EQ(c[0].value, 11.0f);

  c.RemoveKey(1);
  EXPECT_EQ(c.Length(), 2);
  EXPECT_EQ(c[1].time, 2.0f);

  // Two keys remain, so index 2 is just past the end.
  EXPECT_THROW(c.RemoveKey(2), Engine::ArgumentException);
  EXPECT_THROW(c.MoveKey(-1, Keyframe()), Engine::ArgumentException);
  EXPECT_THROW(c.AddKey(std::nanf(""), 1), Engine::ArgumentException);
}

TEST(AnimationCurve, JsonRoundTripKeepsEveryKey) {
  Keyframe weighted(0.25f, -2, 0.5f, 1.5f);
  weighted.weightedMode = WeightedMode::Both;
  weighted.inWeight = 0.1f;
  weighted.outWeight = 0.7f;
  // Two keys share the time 0.25 and both must survive, although AddKey refuses a time already
  // taken.
  const AnimationCurve original(
      {Keyframe(1, 3, -kInf, kInf), weighted, Keyframe(0.25f, 9), Keyframe(0, 0.1f)});

  Engine::Json::Value json;
  Engine::Json::Codec<AnimationCurve>::Write(json, original);
  AnimationCurve read;
  // Goes through text, as JSON numbers cannot express the infinite tangents.
  Engine::Json::Codec<AnimationCurve>::Read(Engine::Json::Parse(json.dump()), read);
  EXPECT_EQ(read, original);
  ASSERT_EQ(read.Length(), 4);
  EXPECT_EQ(read[3].inTangent, -kInf);
}

TEST(AnimationCurve, JsonKeyMembersMayBeMissing) {
  AnimationCurve read;
  Engine::Json::Codec<AnimationCurve>::Read(Engine::Json::Parse(R"({"keys":[{"time":1,"value":2},{}]})"),
                                            read);
  // The empty object becomes a key at time 0 and is sorted ahead of the one at time 1.
  EXPECT_EQ(read, AnimationCurve({Keyframe(0, 0), Keyframe(1, 2)}));
  EXPECT_EQ(read[0].inWeight, Keyframe::kDefaultWeight);
}

TEST(AnimationCurve, MalformedJsonIsFormatError) {
  for (const char* text : {R"([])", R"({"keys":{}})", R"({"keys":[1]})", R"({"keys":[{"inTangent":"up"}]})",
                           R"({"keys":[{"time":"x"}]})"}) {
    // Starts from a curve with keys, so that a failed read which had cleared or partly filled it
    // would show.
    AnimationCurve c = Skewed();
    EXPECT_THROW(Engine::Json::Codec<AnimationCurve>::Read(Engine::Json::Parse(text), c),
                 Engine::FormatException)
        << text;
    EXPECT_EQ(c, Skewed()) << text;
  }
}
