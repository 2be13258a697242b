// The tone filters, Curve and Levels: pixels against CPU formulas at both precisions, setters,
// bound properties, keywords and the lookup textures of Curve.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "engine/AnimationCurve.h"
#include "engine/gpu/Material.h"
#include "graph/KNodeDescription.h"
#include "nodes/KGraphHost.h"
#include "nodes/KNodeExample.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/adjust/KCurveNode.h"
#include "nodes/adjust/KLevelsNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/tone/KClampNode.h"
#include "nodes/tone/KContrastBrightnessNode.h"
#include "nodes/tone/KGrayscaleNode.h"
#include "nodes/tone/KHslNode.h"
#include "nodes/tone/KInvertNode.h"
#include "nodes/tone/KPowNode.h"
#include "nodes/tone/KStepNode.h"
#include "nodes/tone/KThresholdNode.h"

namespace KilnTest {
namespace {

using Engine::AnimationCurve;
using Engine::Color;
using Engine::Json::Parse;
using Engine::Json::Value;
using Levels = KLevelsNode::KLevelsControl;

constexpr float kPi = 3.14159265358979f;

// ---- CPU formulas ----

float Pow(float x, float p) {
  // A result that overflows is held at the largest float. At or below zero the power alone
  // decides: Pow(-0.5, 0.5) is 0 and Pow(0, -1) is FLT_MAX, where std::pow would give NaN and
  // infinity.
  if (x > 0) return std::min(std::pow(x, p), FLT_MAX);
  return p > 0 ? 0.0f : (p == 0 ? 1.0f : FLT_MAX);
}

// Cuts [0, 1] into `count` equal bands and spreads their results evenly from 0 to 1. With 4 bands,
// 0.3 gives floor(1.2) = 1 and so 1/3, while 1 gives 4, held to 3, and so 1. Raising the count to
// at least 2 also keeps the divisor n - 1 above zero.
float Step(float v, int count) {
  const float n = static_cast<float>(std::max(count, 2));
  return std::clamp(std::floor(v * n), 0.0f, n - 1) / (n - 1);
}

float ContrastBrightness(float v, float contrast, float brightness) {
  // Halved, so that full brightness moves a value only halfway to white or black: -1 turns v into
  // v / 2.
  const float b = std::clamp(brightness, -1.0f, 1.0f) / 2;
  v = b < 0 ? v * (1 + b) : v + (1 - v) * b;
  // Contrast -1 gives angle 0 and a flat 0.5, 0 gives slope 1. Contrast 1 would reach pi / 2,
  // where rounding can tip the tangent over to a huge negative number and flip the picture; the
  // cap at 1.5707 holds the slope at about 10,000.
  const float angle = std::min((std::clamp(contrast, -1.0f, 1.0f) + 1) * kPi / 4, 1.5707f);
  return (v - 0.5f) * std::tan(angle) + 0.5f;
}

/// The hexcone model in its textbook form: hue in degrees, sectors of 60.
Color Hsl(Color c, float hueDegrees, float saturation, float lightness) {
  // The colour is brought into [0, 1] before the conversion, so values beyond it count as 0 or 1
  // even when no adjustment is asked for. Alpha is passed through as it came.
  const float r = std::clamp(c.r, 0.0f, 1.0f), g = std::clamp(c.g, 0.0f, 1.0f),
              b = std::clamp(c.b, 0.0f, 1.0f);
  const float high = std::max({r, g, b}), low = std::min({r, g, b}), d = high - low;
  float l = (high + low) / 2, s = 0, h = 0;
  // A gray has no difference between its channels, so hue and saturation stay 0 and the divisions
  // by d are skipped.
  if (d > 0) {
    s = d / (1 - std::abs(2 * l - 1));
    // Adding 6 before the remainder keeps the hue positive when blue exceeds green: (0.8, 0.2,
    // 0.3) has (g - b) / d = -1/6 and gets 350 degrees, not -10.
    if (high == r)
      h = 60 * std::fmod((g - b) / d + 6, 6.0f);
    else if (high == g)
      h = 60 * ((b - r) / d + 2);
    else
      h = 60 * ((r - g) / d + 4);
  }
  // fmod keeps the sign of its first argument, so a second round after adding 360 is needed for
  // negative sums. Red turned by -120 goes from -120 to 240, which is blue; a stored 540 ends at
  // 180.
  h = std::fmod(std::fmod(h + hueDegrees, 360.0f) + 360, 360.0f);
  // Scales the saturation the colour already has: 0.2 with a setting of 0.5 becomes 0.3, -1 gives
  // gray, and a gray stays gray whatever the setting.
  s = std::clamp(s * (1 + std::clamp(saturation, -1.0f, 1.0f)), 0.0f, 1.0f);
  lightness = std::clamp(lightness, -1.0f, 1.0f);
  // Moves lightness a fraction of the way to black or white: 0.4 becomes 0.2 at -0.5 and 0.7 at
  // 0.5.
  l = lightness < 0 ? l * (1 + lightness) : l + (1 - l) * lightness;
  // Chroma comes from the lightness after its shift, so this has to follow the adjustments above.
  // For red turned by 120 degrees, l is 0.5 and s is 1, giving chroma 1, x = 0 and m = 0; sector 2
  // then yields pure green.
  const float chroma = (1 - std::abs(2 * l - 1)) * s;
  const float x = chroma * (1 - std::abs(std::fmod(h / 60, 2.0f) - 1));
  const float m = l - chroma / 2;
  const int sector = static_cast<int>(h / 60) % 6;
  const float rgb[6][3] = {{chroma, x, 0}, {x, chroma, 0}, {0, chroma, x},
                           {0, x, chroma}, {x, 0, chroma}, {chroma, 0, x}};
  return Color(rgb[sector][0] + m, rgb[sector][1] + m, rgb[sector][2] + m, c.a);
}

/// The curve as its 1024-sample lookup row gives it back: linear between the samples around v.
float Lookup(const AnimationCurve& curve, float v) {
  // 1024 samples leave 1023 intervals, so 0.5 lands at 511.5, halfway between samples 511 and 512.
  // Inputs outside [0, 1] read the end samples.
  const float x = std::clamp(v, 0.0f, 1.0f) * 1023;
  const int i = std::min(static_cast<int>(x), 1023);
  // At v = 1 the index is already 1023; holding the next one there too makes both samples the
  // curve's end.
  const float a = curve.Evaluate(i / 1023.0f), b = curve.Evaluate(std::min(i + 1, 1023) / 1023.0f);
  return a + (b - a) * (x - static_cast<float>(i));
}

// Maps the input range onto the output range, bent by a power that sends the midpoint to one half.
// With a midpoint at 0.25 of the range the exponent is ln 0.5 / ln 0.25 = 0.5, a square root, and
// 0.25 comes out as 0.5.
float Level(float v, const Levels& control) {
  const Engine::Vector4 in = control.In();
  float range = in.z - in.x;
  // An empty range is widened to a millionth, so it acts as a step: around 0.5, an input of 0.7
  // divides to a huge number held at 1, and 0.3 to one held at 0. The sign is kept, so a barely
  // inverted range remains inverted.
  if (std::abs(range) < 1e-6f) range = range < 0 ? -1e-6f : 1e-6f;
  const float t = std::clamp((v - in.x) / range, 0.0f, 1.0f);
  // The midpoint stays off both ends because log(1) is 0, which would be a division by zero, and
  // log(0) is infinite. At 0.9999 the exponent is about 6,900, so an input of 0.5 drops to 0 while
  // 1 stays 1.
  const float m = std::clamp((in.y - in.x) / range, 0.0001f, 0.9999f);
  return control.outLow + (control.outHigh - control.outLow) * std::pow(t, std::log(0.5f) / std::log(m));
}

// Applies `f` to the three colour channels and leaves alpha alone, which is what rows whose filter
// must not touch alpha rely on.
Color Map(Color c, const std::function<float(float)>& f) { return Color(f(c.r), f(c.g), f(c.b), c.a); }

// What a single-value result reads back as: the value in red, 0 in green and blue, and alpha 1
// whatever the input's alpha was.
Color GrayResult(float v) { return Color(v, 0, 0, 1); }

// ---- the per-pixel tables ----

/// One point check: a node of a kind set up by `make` reads `input` from a Solid Color; its pixel
/// must be `formula` of the input as the Solid Color's target holds it.
struct PixelCase {
  std::string name;
  Color input;
  std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&)> make;
  std::function<Color(Color)> formula;
  /// Added to the tolerance in proportion to the expected value, for results far from [0, 1].
  float relative = 0;
};

/// A node of kind `T`, its stored fields overwritten from `storedJson` (values a stored graph may
/// hold, which no setter lets through), then `set` applied.
template <class T>
std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&)> Make(std::function<void(T&)> set = {},
                                                                   const char* storedJson = nullptr) {
  // Both captures are copies, but `storedJson` is copied as a pointer, so the text must outlive
  // the returned function; the string literals used here do. Stored fields are read first, so a
  // setter that follows is limited by them.
  return [set, storedJson](KGraph& g) {
    auto node = Add<T>(g);
    if (storedJson) node->ReadStored(Parse(storedJson));
    if (set) set(*node);
    return node;
  };
}

// Draws each case in a fresh 2 x 2 graph, once with 8-bit and once with float targets, and
// compares one pixel. The formula gets the source's pixel as read back, so rounding of the input
// does not count as an error of the filter.
void CheckPixels(const std::vector<PixelCase>& cases) {
  for (const PixelCase& c : cases) {
    for (bool high : {false, true}) {
      SCOPED_TRACE(c.name + (high ? " (float)" : " (8-bit)"));
      auto graph = MakeGraph(high, 2, 2);
      auto node = c.make(*graph);
      auto source = SolidColor(*graph, c.input);
      // The picture goes into the first input slot, so a kind can only be tested here if that slot
      // is the one its formula describes.
      Link(*graph, *source, *source->outputSlot, *node, *node->GetInputSlots()[0]);
      graph->Execute();
      // The input as the node read it: an 8-bit target holds it rounded, as the driver rounds.
      Color expected = c.formula(ReadBack(graph->GetMainRT(source->GUID()))->GetPixel(1, 0));
      // The formulas may leave [0, 1]: the contrast result of about -0.03 worked out above is
      // expected as such in float, but as 0 here.
      if (!high) {  // the target keeps [0, 1], to within half a step
        auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
        expected = Color(unit(expected.r), unit(expected.g), unit(expected.b), unit(expected.a));
      }
      // Taken from the colour channels only. With contrast 1, an input of 0.75 reaches about 2,600
      // in float, so a `relative` of 1e-3 allows about 2.6 more.
      const float scale = std::max({std::abs(expected.r), std::abs(expected.g), std::abs(expected.b)});
      EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(node->GUID())), 1, 0, expected,
                            Tolerance(high) + c.relative * scale));
      // A Curve node queues its lookup textures for destruction on each execution; ending the
      // frame frees them before the next case is drawn.
      Engine::EndOfFrame();
    }
  }
}

// Setters supply the values a user can reach. Where a row needs one the setters would clamp, it
// comes in through stored JSON, which shows that the drawing itself also copes with it.
TEST(ToneTest, TonePixelsFollowTheirFormulas) {
  using CB = KContrastBrightnessNode;
  auto power = [](float p) { return Make<KPowNode>([p](KPowNode& n) { n.SetPower(p); }); };
  auto hsl = [](int h, int s, int l) {
    // Whole degrees and percent go in here, while the `Hsl` formula takes saturation and lightness
    // as fractions, so 30 in a row is matched by 0.3 in its formula.
    return Make<KHslNode>([=](KHslNode& n) {
      n.SetHue(KIntParameter(h));
      n.SetSaturation(KIntParameter(s));
      n.SetLightness(KIntParameter(l));
    });
  };
  auto threshold = [](float low, float high, KThresholdNode::KCompareMode mode) {
    return Make<KThresholdNode>([=](KThresholdNode& n) {
      // Either bound is clamped against the other as it stands, so with the upper one set first,
      // the lower is held to the new upper bound and not to the previous one.
      n.SetThresholdHigh(KFloatParameter(high));
      n.SetThresholdLow(KFloatParameter(low));
      n.SetMode(KThresholdNode::KCompareModeParameter(mode));
    });
  };
  // The bounds themselves count only in inclusive mode. Red alone is compared: the row "threshold
  // below" has 0.9 in green and blue and still expects 0.
  auto inside = [](float low, float high, bool inclusive) {
    return [=](Color c) {
      return GrayResult((inclusive ? c.r >= low && c.r <= high : c.r > low && c.r < high) ? 1.0f : 0.0f);
    };
  };
  using Mode = KThresholdNode::KCompareMode;
  // Rows come in groups by kind: plain use first, then the edges, such as inputs beyond [0, 1],
  // bounds hit exactly and stored values out of range. The grayscale weights add up to 1, which is
  // why white must give exactly 1 and lose its alpha of 0.3.
  const std::vector<PixelCase> cases = {
      {"invert", Color(0.2f, 0.4f, 0.6f, 0.8f), Make<KInvertNode>(),
       [](Color c) { return Map(c, [](float v) { return 1 - v; }); }},
      {"invert beyond [0, 1]", Color(1.5f, -0.25f, 0.5f, 1), Make<KInvertNode>(),
       [](Color c) { return Map(c, [](float v) { return 1 - v; }); }},
      {"grayscale", Color(0.2f, 0.4f, 0.6f, 0.8f), Make<KGrayscaleNode>(),
       [](Color c) { return GrayResult(0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b); }},
      {"grayscale of white", Color(1, 1, 1, 0.3f), Make<KGrayscaleNode>(),
       [](Color) { return GrayResult(1); }},
      {"pow 2.2", Color(0.2f, 0.5f, 0.9f, 0.7f), power(2.2f),
       [](Color c) { return Map(c, [](float v) { return Pow(v, 2.2f); }); }},
      {"pow 0", Color(0, 0.5f, 1, 1), power(0), [](Color c) { return Map(c, [](float) { return 1.0f; }); }},
      {"pow -1, infinity held at the largest float", Color(0, 0.5f, 0.25f, 1), power(-1),
       [](Color c) { return Map(c, [](float v) { return Pow(v, -1); }); }},
      {"pow 0.5 of a negative value", Color(-0.5f, 0.25f, 1.44f, 0.5f), power(0.5f),
       [](Color c) { return Map(c, [](float v) { return Pow(v, 0.5f); }); }},
      {"step 4", Color(0.1f, 0.3f, 0.6f, 0.9f),
       Make<KStepNode>([](KStepNode& n) { n.SetStep(KIntParameter(4)); }),
       [](Color c) { return Map(c, [](float v) { return Step(v, 4); }); }},
      {"step 4, 1 in the top band, beyond [0, 1] in the end bands", Color(1, 1.7f, -0.2f, 0.5f),
       Make<KStepNode>([](KStepNode& n) { n.SetStep(KIntParameter(4)); }),
       [](Color c) { return Map(c, [](float v) { return Step(v, 4); }); }},
      {"step stored as -3 counts as 2", Color(0.3f, 0.7f, 0.49f, 1),
       Make<KStepNode>({}, R"({"step":{"value":-3}})"),
       [](Color c) { return Map(c, [](float v) { return Step(v, 2); }); }},
      {"clamp", Color(0.1f, 0.5f, 0.9f, 0.95f), Make<KClampNode>([](KClampNode& n) {
         // Red 0.1 rises to 0.3 and blue 0.9 falls to 0.7, while alpha keeps its 0.95, because
         // clamping alpha has to be asked for.
         n.SetMin(KFloatParameter(0.3f));
         n.SetMax(KFloatParameter(0.7f));
       }),
       [](Color c) { return Map(c, [](float v) { return std::clamp(v, 0.3f, 0.7f); }); }},
      {"clamp with alpha", Color(0.1f, 0.5f, 0.9f, 0.95f), Make<KClampNode>([](KClampNode& n) {
         n.SetMax(KFloatParameter(0.7f));
         // Alpha now follows the same bounds and drops from 0.95 to 0.7, as blue does from 0.9;
         // red and green are already within them.
         n.SetApplyToAlpha(KBoolParameter(true));
       }),
       [](Color c) { return Color(c.r, c.g, 0.7f, 0.7f); }},
      {"clamp stored with min above max gives max", Color(0.1f, 0.5f, 0.9f, 0.95f),
       Make<KClampNode>({}, R"({"min":{"value":0.8},"max":{"value":0.2}})"),
       [](Color c) { return Map(c, [](float) { return 0.2f; }); }},
      {"threshold exclusive at 0", Color(0, 0, 0, 1), threshold(0, 1, Mode::Exclusive), inside(0, 1, false)},
      {"threshold exclusive at 1", Color(1, 0, 0, 1), threshold(0, 1, Mode::Exclusive), inside(0, 1, false)},
      {"threshold exclusive within", Color(0.5f, 0, 0, 1), threshold(0, 1, Mode::Exclusive),
       inside(0, 1, false)},
      {"threshold inclusive at 0", Color(0, 0, 0, 1), threshold(0, 1, Mode::Inclusive), inside(0, 1, true)},
      {"threshold inclusive at 1", Color(1, 0, 0, 1), threshold(0, 1, Mode::Inclusive), inside(0, 1, true)},
      {"threshold below", Color(0.2f, 0.9f, 0.9f, 1), threshold(0.3f, 0.6f, Mode::Exclusive),
       inside(0.3f, 0.6f, false)},
      {"threshold within", Color(0.5f, 0, 0, 1), threshold(0.3f, 0.6f, Mode::Exclusive),
       inside(0.3f, 0.6f, false)},
      {"threshold above", Color(0.8f, 0, 0, 1), threshold(0.3f, 0.6f, Mode::Exclusive),
       inside(0.3f, 0.6f, false)},
      {"threshold mode stored as 7 counts as inclusive", Color(1, 0, 0, 1),
       Make<KThresholdNode>({}, R"({"mode":{"value":7}})"), inside(0, 1, true)},
      {"contrast 0.5, brightness 0.2", Color(0.2f, 0.4f, 0.6f, 0.8f), Make<CB>([](CB& n) {
         n.SetContrast(KFloatParameter(0.5f));
         n.SetBrightness(KFloatParameter(0.2f));
       }),
       [](Color c) { return Map(c, [](float v) { return ContrastBrightness(v, 0.5f, 0.2f); }); }},
      {"contrast -0.5, brightness -0.4", Color(0.1f, 0.5f, 0.9f, 1), Make<CB>([](CB& n) {
         // For blue, 0.9 is darkened by b = -0.2 to 0.72, then drawn towards 0.5 with slope
         // tan(0.393) = 0.414, ending near 0.59.
         n.SetContrast(KFloatParameter(-0.5f));
         n.SetBrightness(KFloatParameter(-0.4f));
       }),
       [](Color c) { return Map(c, [](float v) { return ContrastBrightness(v, -0.5f, -0.4f); }); }},
      {"contrast -1 is flat mid-gray", Color(0.1f, 0.5f, 0.9f, 1),
       Make<CB>([](CB& n) { n.SetContrast(KFloatParameter(-1)); }),
       [](Color c) { return Map(c, [](float) { return 0.5f; }); }},
      {"contrast 1 cuts at 0.5 without flipping", Color(0.25f, 0.5f, 0.75f, 1),
       Make<CB>([](CB& n) { n.SetContrast(KFloatParameter(1)); }),
       [](Color c) { return Map(c, [](float v) { return ContrastBrightness(v, 1, 0); }); }, 1e-3f},
      {"contrast stored as 3 counts as 1", Color(0.25f, 0.5f, 0.75f, 1),
       Make<CB>({}, R"({"contrast":{"value":3.0}})"),
       [](Color c) { return Map(c, [](float v) { return ContrastBrightness(v, 1, 0); }); }, 1e-3f},
      {"brightness stored as -5 counts as -1", Color(0.2f, 0.4f, 0.6f, 0.8f),
       Make<CB>({}, R"({"brightness":{"value":-5.0}})"),
       [](Color c) { return Map(c, [](float v) { return v / 2; }); }},
      {"hue 120 turns red to green", Color(1, 0, 0, 1), hsl(120, 0, 0),
       [](Color c) { return Color(0, 1, 0, c.a); }},
      {"hue -120 turns red to blue", Color(1, 0, 0, 1), hsl(-120, 0, 0),
       [](Color c) { return Color(0, 0, 1, c.a); }},
      {"hue 180", Color(0.8f, 0.2f, 0.3f, 0.5f), hsl(180, 0, 0), [](Color c) { return Hsl(c, 180, 0, 0); }},
      {"hue stored as 540 wraps to 180", Color(1, 0, 0, 1), Make<KHslNode>({}, R"({"hue":{"value":540}})"),
       [](Color c) { return Color(0, 1, 1, c.a); }},
      {"saturation -100 leaves gray", Color(0.2f, 0.4f, 0.6f, 0.8f), hsl(0, -100, 0),
       [](Color c) { return Color(0.4f, 0.4f, 0.4f, c.a); }},
      {"saturation 50", Color(0.4f, 0.5f, 0.6f, 1), hsl(0, 50, 0),
       [](Color c) { return Hsl(c, 0, 0.5f, 0); }},
      {"saturation stored as 500 counts as 100", Color(0.4f, 0.5f, 0.6f, 1),
       Make<KHslNode>({}, R"({"saturation":{"value":500}})"), [](Color c) { return Hsl(c, 0, 1, 0); }},
      {"lightness 50", Color(0.2f, 0.4f, 0.6f, 1), hsl(0, 0, 50), [](Color c) { return Hsl(c, 0, 0, 0.5f); }},
      {"lightness -50", Color(0.2f, 0.4f, 0.6f, 1), hsl(0, 0, -50),
       [](Color c) { return Hsl(c, 0, 0, -0.5f); }},
      {"all three", Color(0.9f, 0.6f, 0.1f, 0.4f), hsl(-75, 30, -20),
       [](Color c) { return Hsl(c, -75, 0.3f, -0.2f); }},
      {"hsl reads within [0, 1]", Color(1.5f, 0.5f, -0.5f, 1), hsl(0, 0, 0),
       [](Color c) { return Hsl(c, 0, 0, 0); }},
  };
  CheckPixels(cases);
}

// Curve is checked against `Lookup`, not against the curve itself, so the interpolation between
// its samples is part of the expected value. Levels is checked against `Level`, or against a plain
// result where one is easy to state.
TEST(ToneTest, CurveAndLevelsPixelsFollowTheirFormulas) {
  const AnimationCurve rgb = AnimationCurve::Linear(0, 0.2f, 1, 0.8f);
  const AnimationCurve falling = AnimationCurve::Linear(0, 1, 1, 0);
  const AnimationCurve eased = AnimationCurve::EaseInOut(0, 0, 1, 1);
  const AnimationCurve alpha = AnimationCurve::Linear(0, 1, 1, 0.5f);
  // Leaves [0, 1] at both ends: an input of 0.1 gives -0.3, which the float target must keep and
  // the 8-bit one holds at 0.
  const AnimationCurve beyond = AnimationCurve::Linear(0, -0.5f, 1, 1.5f);
  auto levels = [](std::function<void(KLevelsNode&)> set) { return Make<KLevelsNode>(std::move(set)); };
  // The expected order for Levels: red, green and blue pass through the luminance control and then
  // their own, while alpha sees only its own.
  auto channels = [](Color c, const Levels& luminance, const Levels& r, const Levels& g, const Levels& b,
                     const Levels& a) {
    return Color(Level(Level(c.r, luminance), r), Level(Level(c.g, luminance), g),
                 Level(Level(c.b, luminance), b), Level(c.a, a));
  };
  // The default control maps 0, 0.5, 1 onto 0 to 1, which makes the exponent 1, so values within
  // [0, 1] come out unchanged.
  const Levels identity;
  const std::vector<PixelCase> cases = {
      {"identity curves of a fresh node", Color(0.3f, 0.5f, 0.7f, 0.6f), Make<KCurveNode>(),
       [](Color c) { return c; }},
      {"composite curve, then each channel's", Color(0.3f, 0.5f, 0.7f, 0.6f),
       Make<KCurveNode>([=](KCurveNode& n) {
         // The blue curve is left unset on purpose of the expected colour below: it must act as
         // the identity, so blue shows the composite curve alone.
         n.SetCurveRGB(KCurveParameter(rgb));
         n.SetCurveR(KCurveParameter(eased));
         n.SetCurveG(KCurveParameter(falling));
         n.SetCurveA(KCurveParameter(alpha));
       }),
       [=](Color c) {
         // Red goes from 0.3 to 0.38 through the composite curve before the eased one sees it.
         // Alpha skips the composite and takes 0.6 to 0.7 through its own curve.
         return Color(Lookup(eased, Lookup(rgb, c.r)), Lookup(falling, Lookup(rgb, c.g)), Lookup(rgb, c.b),
                      Lookup(alpha, c.a));
       }},
      {"curve values beyond [0, 1] pass", Color(0.1f, 0.5f, 0.9f, 1),
       Make<KCurveNode>([=](KCurveNode& n) { n.SetCurveR(KCurveParameter(beyond)); }),
       [=](Color c) { return Color(Lookup(beyond, c.r), c.g, c.b, c.a); }},
      {"an input beyond [0, 1] reads the curve's end", Color(1.5f, -0.5f, 0.5f, 1),
       Make<KCurveNode>([=](KCurveNode& n) { n.SetCurveRGB(KCurveParameter(rgb)); }),
       [=](Color c) { return Map(c, [&](float v) { return Lookup(rgb, v); }); }},
      {"default levels", Color(0.3f, 0.5f, 0.7f, 0.6f), Make<KLevelsNode>(), [](Color c) { return c; }},
      {"luminance input range", Color(0.1f, 0.5f, 0.65f, 0.7f), levels([](KLevelsNode& n) {
         // The five numbers are input low, middle and high, then output low and high. Red 0.1 lies
         // below the range and gives 0, blue gives (0.65 - 0.2) / 0.6 = 0.75, and alpha keeps its
         // 0.7.
         n.LuminanceControl().value = Levels{0.2f, 0.5f, 0.8f, 0, 1};
       }),
       [=](Color c) {
         return channels(c, Levels{0.2f, 0.5f, 0.8f, 0, 1}, identity, identity, identity, identity);
       }},
      {"a midpoint at a quarter is a gamma of 1/2", Color(0.5f, 0.25f, 0.5f, 1),
       levels([](KLevelsNode& n) { n.RedControl().value.inMid = 0.25f; }),
       [](Color c) { return Color(std::sqrt(c.r), c.g, c.b, c.a); }},
      {"per-channel output ranges and an inverted input range", Color(0.3f, 0.5f, 0.3f, 1),
       levels([](KLevelsNode& n) {
         n.GreenControl().value = Levels{0, 0.5f, 1, 0.2f, 0.6f};
         // Low above high inverts the channel: both differences turn negative, so blue 0.3 lands
         // at (0.3 - 0.6) / -0.4 = 0.75.
         n.BlueControl().value = Levels{0.6f, 0.5f, 0.2f, 0, 1};
       }),
       [=](Color c) {
         return channels(c, identity, identity, Levels{0, 0.5f, 1, 0.2f, 0.6f},
                         Levels{0.6f, 0.5f, 0.2f, 0, 1}, identity);
       }},
      {"luminance first, then the channel's own", Color(0.6f, 0.2f, 0.9f, 0.5f), levels([](KLevelsNode& n) {
         // These values tell the order apart. Red 0.6 is halved to 0.3 and then lifted to about
         // 0.75 by its own control; the other way round, it would be held at 1 first and end at
         // 0.5.
         n.LuminanceControl().value = Levels{0, 0.5f, 1, 0, 0.5f};
         n.RedControl().value = Levels{0, 0.3f, 0.5f, 0, 1};
       }),
       [=](Color c) {
         return channels(c, Levels{0, 0.5f, 1, 0, 0.5f}, Levels{0, 0.3f, 0.5f, 0, 1}, identity, identity,
                         identity);
       }},
      {"an empty input range is a step", Color(0.3f, 0.7f, 0.2f, 0.3f), levels([](KLevelsNode& n) {
         n.GreenControl().value = Levels{0.5f, 0.5f, 0.5f, 0, 1};
         n.AlphaControl().value = Levels{0.5f, 0.5f, 0.5f, 0, 1};
       }),
       [](Color c) { return Color(c.r, 1, c.b, 0); }},
      {"a midpoint stored past the white point", Color(0.5f, 1, 0.5f, 1),
       Make<KLevelsNode>({},
                         R"({"redControl":{"value":{"inMid":2.0}},"greenControl":{"value":{"inMid":2.0}}})"),
       [](Color c) { return Color(0, 1, c.b, c.a); }},
  };
  CheckPixels(cases);
}

// ---- setters ----

struct SetterCase {
  const char* kind;
  /// Stored fields read into the node before the setter runs.
  const char* before;
  const char* parameter;
  // Handed to `SetParameter`; `stored` is what the node must write out afterwards.
  Value value;
  Value stored;
};

// Through `SetParameter`, so through the kind's setter or the range it declares, as the command
// line and the editor set parameters.
TEST(ToneTest, SettersClampAsDeclared) {
  // In the Clamp and Threshold rows a bound may not pass the other one: min 0.8 against a stored
  // max of 0.5 is kept as 0.5. The fixed range [0, 1] applies as well, so min 1.2 gives 1 even
  // when the stored max is 1.5. Pow and Levels accept what they are given.
  const std::vector<SetterCase> cases = {
      {"Step", "{}", "step", 1, 2},
      {"Step", "{}", "step", 0, 2},
      {"Step", "{}", "step", -4, 2},
      {"Step", "{}", "step", 2, 2},
      {"Step", "{}", "step", 3, 3},
      {"Clamp", R"({"max":{"value":0.5}})", "min", 0.8, 0.5},
      {"Clamp", R"({"min":{"value":0.5}})", "max", 0.2, 0.5},
      {"Clamp", "{}", "min", -1.0, 0.0},
      {"Clamp", "{}", "max", 2.0, 1.0},
      {"Clamp", R"({"max":{"value":1.5}})", "min", 1.2, 1.0},
      {"Clamp", R"({"min":{"value":-0.5}})", "max", -0.2, 0.0},
      {"Clamp", R"({"max":{"value":0.7}})", "min", 0.25, 0.25},
      {"Threshold", R"({"thresholdHigh":{"value":0.5}})", "thresholdLow", 0.8, 0.5},
      {"Threshold", R"({"thresholdLow":{"value":0.5}})", "thresholdHigh", 0.2, 0.5},
      {"Threshold", "{}", "thresholdLow", -1.0, 0.0},
      {"Threshold", "{}", "thresholdHigh", 2.0, 1.0},
      {"Threshold", R"({"thresholdLow":{"value":0.25}})", "thresholdHigh", 0.75, 0.75},
      {"Contrast Brightness", "{}", "contrast", 2.5, 1.0},
      {"Contrast Brightness", "{}", "brightness", -3.0, -1.0},
      {"Contrast Brightness", "{}", "contrast", -0.25, -0.25},
      {"HSL", "{}", "hue", 200, 180},
      {"HSL", "{}", "hue", -200, -180},
      {"HSL", "{}", "hue", 45, 45},
      {"HSL", "{}", "saturation", 150, 100},
      {"HSL", "{}", "lightness", -101, -100},
      {"Pow", "{}", "power", 0.0, 0.0},
      {"Pow", "{}", "power", -3.5, -3.5},
      {"Pow", "{}", "power", 1e6, 1e6},
      // Controls are replaced as given: nothing is clamped or ordered.
      {"Levels", "{}", "redControl",
       Parse(R"({"inLow":2.0,"inMid":-1.0,"inHigh":0.5,"outLow":3.0,"outHigh":-1.0})"),
       Parse(R"({"inLow":2.0,"inMid":-1.0,"inHigh":0.5,"outLow":3.0,"outHigh":-1.0})")},
  };
  for (const SetterCase& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.parameter + " " + c.value.dump() + " after " + c.before);
    // Made with no graph around it, so these checks depend on the node's own code and not on
    // anything being drawn.
    auto node =
        std::dynamic_pointer_cast<KAbstractTextureNode>(KNodeLibrary::FindByName(c.kind)->factory(nullptr));
    node->ReadStored(Parse(c.before));
    ASSERT_TRUE(SetParameter(*node, c.parameter, c.value));
    Value stored;
    node->WriteStored(stored);
    const Value& field = stored[c.parameter];
    // A field may be stored as an object holding "value" or as the bare value, so both forms are
    // unpacked here before comparing. A Levels control is itself an object, but without a "value"
    // of its own it would be compared whole.
    EXPECT_EQ(field.is_object() && field.contains("value") ? field["value"] : field, c.stored);
  }
}

// Calls the C++ setters directly, without going through `SetParameter`, so a limit applied only on
// the way in by name would show up here.
TEST(ToneTest, TheTypedSettersClampToTheSameRanges) {
  KStepNode step;
  step.SetStep(KIntParameter(1));
  EXPECT_EQ(step.Step().value, 2);
  KContrastBrightnessNode cb;
  cb.SetContrast(KFloatParameter(2.5f));
  cb.SetBrightness(KFloatParameter(-3));
  EXPECT_EQ(cb.Contrast().value, 1.0f);
  EXPECT_EQ(cb.Brightness().value, -1.0f);
  KHslNode hsl;
  hsl.SetHue(KIntParameter(200));
  hsl.SetSaturation(KIntParameter(150));
  hsl.SetLightness(KIntParameter(-150));
  EXPECT_EQ(hsl.Hue().value, 180);
  EXPECT_EQ(hsl.Saturation().value, 100);
  EXPECT_EQ(hsl.Lightness().value, -100);
  KPowNode pow;
  // Takes a plain number where the other setters take a parameter object, and keeps negative
  // powers.
  pow.SetPower(-2);
  EXPECT_EQ(pow.Power(), -2.0f);
}

// ---- what the nodes bind ----

/// Executes `node`, fed by a Solid Color, and returns its material.
std::shared_ptr<Engine::Material> Executed(const std::shared_ptr<KShaderNode>& node) {
  // The 2 x 2 graph exists only to make the node run and bind its properties; the drawn pixels are
  // not looked at.
  auto graph = MakeGraph(false, 2, 2);
  // The callers make the node outside any graph, so it has to be added before it can be linked.
  graph->GraphData()->AddNode(node);
  auto source = SolidColor(*graph);
  Link(*graph, *source, *source->outputSlot, *node, *node->GetInputSlots()[0]);
  graph->Execute();
  Engine::EndOfFrame();
  // The graph ends with this function, but the shared pointer keeps the material, and the values
  // bound to it, available to the caller.
  return node->GetMaterial();
}

// Each case makes a node, runs it once and compares one number bound to the shader with the
// parameter after its conversion.
TEST(ToneTest, PropertiesAreBoundWithTheirConversions) {
  struct Case {
    std::function<std::shared_ptr<KShaderNode>()> make;
    int property;
    float bound;
  };
  // Hue is bound as a fraction of 180 degrees, so 90 becomes 0.5; saturation and lightness are
  // bound as fractions of 100, so -25 becomes -0.25.
  auto hsl = [](const char* json) {
    return [json] {
      auto node = std::make_shared<KHslNode>();
      node->ReadStored(Parse(json));
      return node;
    };
  };
  // The mode reaches the shader as a float, 0 for exclusive and 1 for inclusive.
  auto threshold = [](KThresholdNode::KCompareMode mode) {
    return [mode] {
      auto node = std::make_shared<KThresholdNode>();
      node->SetMode(KThresholdNode::KCompareModeParameter(mode));
      return node;
    };
  };
  const std::vector<Case> cases = {
      {[] {
         auto node = std::make_shared<KHslNode>();
         // The setter holds 200 at 180, which is then bound as 180 / 180 = 1.
         node->SetHue(KIntParameter(200));
         return node;
       },
       Engine::Shader::PropertyToID("_Hue"), 1.0f},
      {[] {
         auto node = std::make_shared<KHslNode>();
         node->SetHue(KIntParameter(-200));
         return node;
       },
       Engine::Shader::PropertyToID("_Hue"), -1.0f},
      {hsl(R"({"hue":{"value":90}})"), Engine::Shader::PropertyToID("_Hue"), 0.5f},
      {hsl(R"({"saturation":{"value":-25}})"), Engine::Shader::PropertyToID("_Saturation"), -0.25f},
      {hsl(R"({"lightness":{"value":75}})"), Engine::Shader::PropertyToID("_Lightness"), 0.75f},
      {threshold(KThresholdNode::KCompareMode::Exclusive), Engine::Shader::PropertyToID("_Mode"), 0.0f},
      {threshold(KThresholdNode::KCompareMode::Inclusive), Engine::Shader::PropertyToID("_Mode"), 1.0f},
      {[] {
         auto node = std::make_shared<KStepNode>();
         // Bound as the count itself, with no scaling.
         node->SetStep(KIntParameter(7));
         return node;
       },
       Engine::Shader::PropertyToID("_Step"), 7.0f},
      {[] {
         auto node = std::make_shared<KClampNode>();
         // A switch is bound as 1 or 0; the last case checks that a fresh node has it off.
         node->SetApplyToAlpha(KBoolParameter(true));
         return node;
       },
       Engine::Shader::PropertyToID("_ApplyToAlpha"), 1.0f},
      {[] { return std::make_shared<KClampNode>(); }, Engine::Shader::PropertyToID("_ApplyToAlpha"), 0.0f},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // Exact comparison works because the expected numbers, such as 0.5, -0.25 and 0.75, are held
    // by a float without rounding.
    EXPECT_EQ(Executed(cases[i].make())->GetFloat(cases[i].property), cases[i].bound);
  }
}

TEST(ToneTest, LevelsBindsInWithItsAbsoluteMidpointAndOut) {
  // The stored midpoint is a fraction of the input range, and `In` turns it into an absolute
  // position, with the fraction held to [0, 1]. Over 0.2 to 0.6, a fraction of 0.5 gives 0.4, 2
  // gives 0.6 and -1 gives 0.2.
  const std::vector<std::pair<Levels, Engine::Vector4>> midpoints = {
      {Levels{0, 2, 1, 0, 1}, {0, 1, 1, 0}},
      {Levels{0.2f, 2, 0.6f, 0, 1}, {0.2f, 0.6f, 0.6f, 0}},
      {Levels{0.2f, -1, 0.6f, 0, 1}, {0.2f, 0.2f, 0.6f, 0}},
      {Levels{0.2f, 0.5f, 0.6f, 0, 1}, {0.2f, 0.4f, 0.6f, 0}},
  };
  for (const auto& [control, in] : midpoints) {
    // The midpoint is computed and may be off by rounding; the two ends must come through
    // unchanged, so they are compared exactly.
    EXPECT_NEAR(control.In().y, in.y, 1e-6f);
    EXPECT_EQ(control.In().x, in.x);
    EXPECT_EQ(control.In().z, in.z);
    EXPECT_EQ(control.In().w, 0.0f);
  }

  using C = KLevelsNode::KConst;
  auto fresh = Executed(std::make_shared<KLevelsNode>());
  for (int property : {C::IN_LUMINANCE, C::IN_RED, C::IN_GREEN, C::IN_BLUE, C::IN_ALPHA})
    EXPECT_EQ(fresh->GetVector(property), Engine::Vector4(0, 0.5f, 1, 0));
  // Only the first two components carry the output range; the other two stay 0.
  for (int property : {C::OUT_LUMINANCE, C::OUT_RED, C::OUT_GREEN, C::OUT_BLUE, C::OUT_ALPHA})
    EXPECT_EQ(fresh->GetVector(property), Engine::Vector4(0, 1, 0, 0));

  // Each control to its own pair of properties.
  auto node = std::make_shared<KLevelsNode>();
  // This list and the two property lists below share one order, luminance, red, green, blue,
  // alpha, and must be changed together.
  KLevelsNode::KLevelsControlParam* params[] = {&node->LuminanceControl(), &node->RedControl(),
                                                &node->GreenControl(), &node->BlueControl(),
                                                &node->AlphaControl()};
  // Input and output lows differ from control to control, 0, 0.1, 0.2 and so on, so a control
  // bound to another's property cannot go unnoticed.
  for (int i = 0; i < 5; ++i) params[i]->value = Levels{0.1f * i, 0.5f, 1, 0.1f * i + 0.05f, 0.9f};
  auto material = Executed(node);
  const int ins[] = {C::IN_LUMINANCE, C::IN_RED, C::IN_GREEN, C::IN_BLUE, C::IN_ALPHA};
  const int outs[] = {C::OUT_LUMINANCE, C::OUT_RED, C::OUT_GREEN, C::OUT_BLUE, C::OUT_ALPHA};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(material->GetVector(ins[i]), params[i]->value.In());
    EXPECT_EQ(material->GetVector(outs[i]), Engine::Vector4(0.1f * i + 0.05f, 0.9f, 0, 0));
  }
}

// Feeds one node first a gray and then a colour input, and expects the keyword to stay off and red
// alone to decide in both cases.
TEST(ToneTest, ThresholdNeverSetsRrrAndReadsTheFirstChannel) {
  for (bool high : {false, true}) {
    auto graph = MakeGraph(high, 2, 2);
    auto node = Add<KThresholdNode>(*graph);
    // Puts the bound between the two inputs: the gray 0.2 falls inside and the red 0.5 outside.
    node->SetThresholdHigh(KFloatParameter(0.3f));
    auto gray = Add<KGrayFillNode>(*graph);  // 0.2: inside
    auto edge = Link(*graph, *gray, *gray->outputSlot, *node, *node->inputSlot);
    graph->Execute();
    EXPECT_FALSE(node->GetMaterial()->IsKeywordEnabled("RRR"));
    EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(node->GUID())), 0, 0, GrayResult(1), Tolerance(high)));

    // The old link is removed before the input is connected again, while node and material stay
    // the same, so a keyword left over from either kind of input would be seen.
    graph->GraphData()->RemoveEdges({edge->GUID()});
    // Green and blue would pass the test with 0.2, so the expected 0 can only come from red.
    auto rgba = SolidColor(*graph, Color(0.5f, 0.2f, 0.2f, 1));  // red 0.5: outside
    Link(*graph, *rgba, *rgba->outputSlot, *node, *node->inputSlot);
    graph->Execute();
    EXPECT_FALSE(node->GetMaterial()->IsKeywordEnabled("RRR"));
    EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(node->GUID())), 0, 0, GrayResult(0), Tolerance(high)));
    Engine::EndOfFrame();
  }
}

// ---- Curve's lookup textures ----

TEST(ToneTest, ALookupTextureHoldsTheCurveSampledUnclamped) {
  // Pairs each curve with the values its first and last texel must hold. The second one leaves [0,
  // 1], which a clamped or 8-bit texture could not store.
  const std::vector<std::pair<AnimationCurve, std::pair<float, float>>> curves = {
      {AnimationCurve::Linear(0, 0, 1, 1), {0.0f, 1.0f}},
      {AnimationCurve::Linear(0, -0.5f, 1, 1.5f), {-0.5f, 1.5f}},
  };
  for (const auto& [curve, ends] : curves) {
    auto texture = KCurveNode::CreateCurveTexture(curve);
    EXPECT_EQ(texture->Width(), 1024);
    EXPECT_EQ(texture->Height(), 1);
    EXPECT_EQ(texture->Format(), Engine::TextureFormat::RGBAFloat);
    // Marked linear, so the samples are taken as plain numbers and not decoded as sRGB colours.
    EXPECT_TRUE(texture->IsLinear());
    EXPECT_EQ(texture->MipmapCount(), 1);
    // Clamped wrapping makes inputs beyond [0, 1] read the end texels, and bilinear filtering
    // blends neighbouring samples; `Lookup` assumes both.
    EXPECT_EQ(texture->WrapMode(), Engine::TextureWrapMode::Clamp);
    EXPECT_EQ(texture->FilterMode(), Engine::FilterMode::Bilinear);
    EXPECT_EQ(texture->GetPixel(0, 0).r, ends.first);
    EXPECT_EQ(texture->GetPixel(1023, 0).r, ends.second);
    // Texel i holds the curve at i / 1023, repeated in all four channels, so any of them can be
    // read for the value.
    for (int i : {1, 511, 1000}) {
      const float v = curve.Evaluate(i / 1023.0f);
      EXPECT_EQ(texture->GetPixel(i, 0), Color(v, v, v, v)) << i;
    }
    // No node owns this texture and nothing has queued it, so the test destroys it itself.
    Engine::Object::DestroyImmediate(texture);
  }
}

// Follows a Curve node through two executions: its empty curves become identity curves, and the
// lookup textures live until the end of the frame they were drawn in.
TEST(ToneTest, CurveFillsItsEmptyCurvesAndHandsItsLookupsToDeferredDestruction) {
  auto graph = MakeGraph(false, 2, 2);
  auto node = Add<KCurveNode>(*graph);
  auto source = SolidColor(*graph);
  Link(*graph, *source, *source->outputSlot, *node, *node->inputSlot);
  // A node that has not run yet stores null for its curves; the first execution replaces them.
  Value stored;
  node->WriteStored(stored);
  for (const char* name : {"curveRGB", "curveR", "curveG", "curveB", "curveA"})
    EXPECT_TRUE(stored[name]["value"].is_null()) << name;

  graph->Execute();
  node->WriteStored(stored);
  Value identity;
  // The expected curve is written with the same codec the stored graph uses, so the comparison is
  // between two JSON values.
  Engine::Json::Codec<AnimationCurve>::Write(identity, AnimationCurve::Linear(0, 0, 1, 1));
  for (const char* name : {"curveRGB", "curveR", "curveG", "curveB", "curveA"})
    EXPECT_EQ(stored[name]["value"], identity) << name;

  using C = KCurveNode::KConst;
  // Holding the shared pointers keeps the objects around after their GPU textures are gone, so
  // that they can still be asked whether they were destroyed.
  std::vector<std::shared_ptr<Engine::Texture>> lookups;
  for (int property : {C::CURVE_RGB, C::CURVE_R, C::CURVE_G, C::CURVE_B, C::CURVE_A})
    lookups.push_back(node->GetMaterial()->GetTexture(property));
  for (const auto& lookup : lookups) {
    ASSERT_NE(lookup, nullptr);
    EXPECT_FALSE(lookup->IsDestroyed());
  }
  // Already queued but not yet destroyed, as the loop above has just checked. Other objects may be
  // waiting too, hence at least and not exactly five.
  EXPECT_GE(Engine::PendingDestroyCount(), lookups.size());
  // Counted before the frame ends, so the drop of five below is the lookups alone.
  const int live = Engine::Texture::LiveGpuTextureCount();
  Engine::EndOfFrame();
  for (const auto& lookup : lookups) EXPECT_TRUE(lookup->IsDestroyed());
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), live - 5);

  // The next execution makes five new ones.
  graph->Execute();
  // `lookups` still holds the first texture, so a new one cannot reuse its address and the
  // pointers are sure to differ.
  EXPECT_NE(node->GetMaterial()->GetTexture(C::CURVE_RGB), lookups[0]);
  Engine::EndOfFrame();
}

/// Sets every row's example value on `node`, each kept as given; returns how many there are.
int SetExamples(KAbstractTextureNode& node) {
  int count = 0;
  for (const KParameterDescription& p : DescribeNode(node).parameters) {
    // Rows without an example are passed over and not counted, which lets the caller notice a kind
    // that has none.
    if (p.example.is_null()) continue;
    ++count;
    EXPECT_TRUE(SetParameter(node, p.name, p.example));
    EXPECT_EQ(CurrentValues(node)[p.name], p.example) << p.name << "'s setter changes its example";
  }
  return count;
}

// Runs the example through a graph host and returns the output's samples in one flat list, so that
// two pictures can be compared by index.
std::vector<float> Draw(const KNodeExample& example) {
  KGraphHost host(example.graph);
  host.Execute();
  const auto pixels = ReadBack(host.OutputTexture(*example.output));
  const auto samples = pixels->PixelsFloat();
  // Copied into a vector of its own, since `pixels` ends with this function.
  return {samples.begin(), samples.end()};
}

// The documentation pictures are drawn from the example values on the sample pictures; at their
// defaults these kinds (the tone filters and a few others that share the need) hand back the sample
// or a plain fill, so the examples must be values the setters keep as they are and that visibly
// change the picture.
TEST(ToneTest, ExampleValuesAreKeptAndChangeThePicture) {
  ResourceRoot resources;
  for (const char* name :
       {"Pow", "Clamp", "Contrast Brightness", "HSL", "Curve", "Levels", "Threshold", "Step", "Gradient Map",
        "Gradient Map Dynamic", "Solid Color", "Channels Shuffle", "Blend Src Dst"}) {
    SCOPED_TRACE(name);
    const KNodeKind& kind = *KNodeLibrary::FindByName(name);
    // Two equal examples at the same size; only `shown` has its values changed, so any difference
    // between the pictures comes from them.
    const KNodeExample plain(kind, 16), shown(kind, 16);
    EXPECT_GT(SetExamples(*shown.node), 0);
    const auto before = Draw(plain), after = Draw(shown);
    // The loop below indexes both lists by the length of the first, so a mismatch has to stop the
    // test here.
    ASSERT_EQ(before.size(), after.size());
    float moved = 0;
    for (std::size_t i = 0; i < before.size(); ++i) moved = std::max(moved, std::abs(before[i] - after[i]));
    // The largest change of a single sample counts, not the average: one channel of one pixel
    // moving by more than 0.1, about 26 steps of 255, is enough.
    EXPECT_GT(moved, 0.1f);
    Engine::EndOfFrame();
  }
}

}  // namespace
}  // namespace KilnTest
