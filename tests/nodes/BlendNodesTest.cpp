/*
 * Draws two blend nodes on small graphs and compares the results with formulas worked out again on
 * the CPU. Rows of colours, paired by index, are linked to the background and foreground slots and
 * drawn at 8-bit and at float precision; each input passes through Stored, with the same precision
 * flag as the graph, before a formula sees it. ExpectedBlend is the reference for KBlendNode, and
 * ExpectedSrcDst, built on Factor and Operate, is the one for KBlendSrcDstNode. Smaller tests
 * cover keywords, clamping, the choice between GPU and shader blending, and stored numbers that
 * name no enumerator. The large loops reuse one node for many settings, so each pass has to set
 * whatever its expectation depends on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "PixelRows.h"
#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "nodes/blend/KBlendNode.h"
#include "nodes/blend/KBlendSrcDstNode.h"

namespace KilnTest {
namespace {

using Engine::BlendMode;
using Engine::BlendOp;
using Engine::Color;
using Engine::RenderTextureFormat;
using glm::vec3;
using glm::vec4;

// V and C carry a colour to glm and back, so that the source and destination formulas can work on
// four channels at once.
vec4 V(const Color& c) { return c.ToVector4(); }
Color C(const vec4& v) { return {v.r, v.g, v.b, v.a}; }
/// A colour of 8-bit numbers.
Color Bytes(float r, float g, float b, float a) { return {r / 255, g / 255, b / 255, a / 255}; }

/// Background and foreground pairs, one per pixel: both sides of the branches of Overlay, Hard and
/// Soft Light (0.5, and 0.25 for the backdrop of Soft Light), zero foregrounds for Divide, zero
/// and full alphas, and values beyond [0, 1] that only float targets keep. 8-bit numbers, so that
/// no value lies half-way between two steps of an 8-bit target.
const std::vector<Color> kBackgrounds = {
    Bytes(51, 153, 230, 255), Bytes(26, 61, 179, 153),     Bytes(0, 255, 77, 0),
    Bytes(204, 13, 115, 77),  {1.5f, -0.25f, 0.5f, 1.25f}, Bytes(77, 179, 0, 128),
};
// Entry i is drawn over entry i of kBackgrounds. The loops take their count and the graph width
// from kBackgrounds, so both lists must keep the same length.
const std::vector<Color> kForegrounds = {
    Bytes(102, 204, 26, 128), Bytes(0, 128, 140, 230),    Bytes(0, 255, 179, 51),
    Bytes(255, 77, 51, 255),  {0.25f, 0.0f, 2.0f, -0.5f}, Bytes(230, 66, 0, 0),
};

// --- Blend -----------------------------------------------------------------------------------------

using Mode = KBlendNode::KBlendMode;
using AlphaMode = KBlendNode::KAlphaBlendMode;

float Screen(float b, float f) { return b + f - b * f; }
// Both branches give b at f = 0.5, so the switch leaves no jump. For b = 0.6 and f = 0.9 the
// second branch is Screen(0.6, 0.8) = 1.4 - 0.48 = 0.92.
float HardLight(float b, float f) { return f <= 0.5f ? b * 2 * f : Screen(b, 2 * f - 1); }
// A foreground of 0.5 leaves the backdrop as it is in either branch; darker ones pull it down and
// lighter ones move it towards d.
float SoftLight(float b, float f) {
  if (f <= 0.5f) return b - (1 - 2 * f) * b * (1 - b);
  // The polynomial meets the square root at b = 0.25, where both give 0.5. It also takes the
  // negative backdrop of the test row, so std::sqrt gets nothing below zero.
  const float d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
  return b + (2 * f - 1) * (d - b);
}

/// One channel of the colour blend: W3C Compositing and Blending Level 1, or plain arithmetic.
float BlendChannel(Mode mode, float b, float f) {
  switch (mode) {
    case Mode::Normal:
      return f;
    case Mode::Add:
      return b + f;
    case Mode::Subtract:
      return b - f;
    case Mode::Multiply:
      return b * f;
    case Mode::Divide:
      // Division by zero is settled by the backdrop: a positive one gives 1, zero or a negative
      // one gives 0. The second pair has 26 over 0 in red and expects 1; the third has 0 over 0
      // and expects 0.
      return f == 0 ? (b > 0 ? 1.0f : 0.0f) : b / f;
    case Mode::Screen:
      return Screen(b, f);
    case Mode::Overlay:
      // Overlay is Hard Light with the arguments exchanged, so here the backdrop picks the branch.
      return HardLight(f, b);
    case Mode::HardLight:
      return HardLight(b, f);
    case Mode::SoftLight:
      return SoftLight(b, f);
    case Mode::Max:
      return std::max(b, f);
    case Mode::Min:
      return std::min(b, f);
  }
  // Reached only by a value that the switch does not name. NaN equals no number, so it cannot pass
  // for a plausible colour.
  return NAN;
}

// The blended colour is mixed into the background by `weight`, which the callers give as opacity
// times mask. Alpha follows its own rule and does not depend on the colour mode. Nothing is
// clamped here, so Add may return more than 1 and Subtract less than 0.
Color ExpectedBlend(Mode mode, AlphaMode alphaMode, float weight, Color b, Color f) {
  // Premultiply lets the foreground's alpha scale the colour weight too: 0.45 with an alpha of
  // 128/255 leaves about 0.226.
  const float colorWeight = alphaMode == AlphaMode::Premultiply ? weight * f.a : weight;
  const auto mix = [](float x, float y, float t) { return x * (1 - t) + y * t; };
  const auto channel = [&](float bc, float fc) { return mix(bc, BlendChannel(mode, bc, fc), colorWeight); };
  // This value stays for AlphaMode::One, the mode that none of the conditions below names.
  float alpha = 1;
  if (alphaMode == AlphaMode::FromBackground) alpha = b.a;
  if (alphaMode == AlphaMode::FromForeground) alpha = f.a;
  if (alphaMode == AlphaMode::Fade) alpha = mix(b.a, f.a, weight);
  // The usual "over" coverage, using the weight already scaled by f.a. With b.a = 0.6, f.a =
  // 230/255 and weight 0.45 it is 0.6 + 0.406 * 0.4, about 0.762.
  if (alphaMode == AlphaMode::Premultiply) alpha = b.a + colorWeight * (1 - b.a);
  return {channel(b.r, f.r), channel(b.g, f.g), channel(b.b, f.b), alpha};
}

// Runs every colour mode with every alpha mode on one node per precision. A setting that failed to
// replace the previous one would therefore show up as a wrong row.
TEST(BlendTest, EveryBlendModeAndAlphaModeGivesItsFormulaAtBothPrecisions) {
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "float" : "8-bit");
    auto graph = MakeGraph(high, static_cast<int>(kBackgrounds.size()), 1);
    auto background = PixelRow(*graph, kBackgrounds);
    auto foreground = PixelRow(*graph, kForegrounds);
    // The mask is below 1 and differs from the opacity, so that leaving out either factor changes
    // the result: the weight is 0.75 * 0.6 = 0.45.
    auto mask = GrayFill(*graph, 0.6f);  // exact in 8 bits
    auto node = Add<KBlendNode>(*graph);
    Link(*graph, *background, *background->outputSlot, *node, *node->backgroundSlot);
    Link(*graph, *foreground, *foreground->outputSlot, *node, *node->foregroundSlot);
    Link(*graph, *mask, *mask->outputSlot, *node, *node->maskSlot);
    node->SetOpacity(KFloatParameter(0.75f));
    // EnumMembers supplies the cases, so a newly added mode is drawn as well and needs its formula
    // in BlendChannel, which otherwise returns NaN.
    for (const auto& mode : EnumMembers(Mode{})) {
      for (const auto& alphaMode : EnumMembers(AlphaMode{})) {
        SCOPED_TRACE(std::string(mode.name) + " " + std::string(alphaMode.name));
        node->SetColorBlendMode(KBlendNode::KBlendModeParameter(mode.value));
        node->SetAlphaBlendMode(KBlendNode::KAlphaBlendModeParameter(alphaMode.value));
        graph->Execute();
        std::vector<Color> expected;
        for (std::size_t i = 0; i < kBackgrounds.size(); ++i)
          expected.push_back(ExpectedBlend(mode.value, alphaMode.value, 0.75f * 0.6f,
                                           Stored(kBackgrounds[i], high), Stored(kForegrounds[i], high)));
        EXPECT_TRUE(RowNear(graph->GetMainRT(node->GUID()), expected, high));
      }
    }
    Engine::EndOfFrame();
  }
}

// The node keeps its default modes and opacity here. The expectation thus also relies on the
// defaults being Normal, One and a full opacity, which leaves the mask's red, 0.4, as the whole
// weight.
TEST(BlendTest, EachColourInputHasItsOwnGrayKeywordAndTheMaskNone) {
  struct Case {
    bool grayBackground, grayForeground;
  };
  // The case without any gray input shows that neither keyword is set merely because an input is
  // linked.
  for (Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(std::string(c.grayBackground ? "gray" : "RGBA") + " background, " +
                 (c.grayForeground ? "gray" : "RGBA") + " foreground");
    auto graph = MakeGraph(true, 2, 2);
    auto gray = GrayFill(*graph, 0.2f);
    auto rgba = SolidColor(*graph, kColor);
    // The other channels are 0.9, so reading any of them instead of red would give a clearly
    // different weight.
    auto maskSource = SolidColor(*graph, Color(0.4f, 0.9f, 0.9f, 0.9f));  // RGBA: its red is the mask
    auto node = Add<KBlendNode>(*graph);
    // The two nodes have different types, and the conditional operator needs a common one; casting
    // one side to the base class provides it.
    const KAbstractTextureNode& bg = c.grayBackground ? static_cast<KAbstractTextureNode&>(*gray) : *rgba;
    const KAbstractTextureNode& fg = c.grayForeground ? static_cast<KAbstractTextureNode&>(*gray) : *rgba;
    Link(*graph, bg, *bg.GetMainOutputSlot(), *node, *node->backgroundSlot);
    Link(*graph, fg, *fg.GetMainOutputSlot(), *node, *node->foregroundSlot);
    Link(*graph, *maskSource, *maskSource->outputSlot, *node, *node->maskSlot);
    graph->Execute();

    const auto& material = node->GetMaterial();
    EXPECT_EQ(material->IsKeywordEnabled(KBlendNode::KConst::BG_RRR), c.grayBackground);
    EXPECT_EQ(material->IsKeywordEnabled(KBlendNode::KConst::FG_RRR), c.grayForeground);
    // The two flags add up as 0 or 1, so a keyword for the mask or a leftover one would make the
    // count too large.
    EXPECT_EQ(material->ShaderKeywords().size(), std::size_t(c.grayBackground + c.grayForeground));
    EXPECT_EQ(material->GetTexture(KBlendNode::KConst::MASK), graph->GetMainRT(maskSource->GUID()));
    // A gray input counts as its value in all three colour channels with an alpha of 1.
    const Color grayColor(0.2f, 0.2f, 0.2f, 1.0f);
    const Color b = c.grayBackground ? grayColor : kColor;
    const Color f = c.grayForeground ? grayColor : kColor;
    EXPECT_TRUE(RowNear(graph->GetMainRT(node->GUID()),
                        {ExpectedBlend(Mode::Normal, AlphaMode::One, 0.4f, b, f),
                         ExpectedBlend(Mode::Normal, AlphaMode::One, 0.4f, b, f)},
                        true));
    Engine::EndOfFrame();
  }
}

// Needs no graph, since only the setter is examined. The clamped results are compared exactly,
// because clamping returns either a bound or the given value unchanged.
TEST(BlendTest, OpacityCopiesIntoTheNodesOwnParameterClampedToZeroToOne) {
  KBlendNode node;
  // The address is kept to show that the setter copies the value into the existing object; code
  // that holds a reference to the parameter goes on seeing the current opacity.
  const KFloatParameter* own = &node.Opacity();
  for (auto [given, kept] :
       {std::pair{1.5f, 1.0f}, {-0.25f, 0.0f}, {0.3f, 0.3f}, {1.0f, 1.0f}, {0.0f, 0.0f}}) {
    node.SetOpacity(KFloatParameter(given));
    EXPECT_EQ(&node.Opacity(), own);
    EXPECT_EQ(node.Opacity().value, kept) << "set to " << given;
  }
}

// The setter would clamp, so the number is written straight into the parameter. This shows that
// drawing limits the value on its own, with NaN ending up at 0, which leaves the background
// colour.
TEST(BlendTest, AStoredOpacityOutsideZeroToOneDrawsAsTheNearestBound) {
  auto graph = MakeGraph(true, 1, 1);
  auto background = SolidColor(*graph, kColor);
  auto foreground = SolidColor(*graph, Color(1, 1, 1, 1));
  auto node = Add<KBlendNode>(*graph);
  Link(*graph, *background, *background->outputSlot, *node, *node->backgroundSlot);
  Link(*graph, *foreground, *foreground->outputSlot, *node, *node->foregroundSlot);
  for (auto [stored, drawn] : {std::pair{3.0f, 1.0f}, {-2.0f, 0.0f}, {NAN, 0.0f}}) {
    node->Opacity().value = stored;
    graph->Execute();
    EXPECT_TRUE(RowNear(graph->GetMainRT(node->GUID()),
                        {ExpectedBlend(Mode::Normal, AlphaMode::One, drawn, kColor, Color(1, 1, 1, 1))},
                        true))
        << "stored " << stored;
  }
  Engine::EndOfFrame();
}

// --- Blend Src Dst ---------------------------------------------------------------------------------

/// The blend state of one case.
struct BlendState {
  // The order of the fields matters: the states are brace-initialised by position, the four
  // factors first and then the two operations.
  BlendMode srcColor, dstColor, srcAlpha, dstAlpha;
  BlendOp colorOp, alphaOp;
};

// The names come in the order of the fields, so a failing trace can be read back as the
// initialiser of that state.
std::string Name(const BlendState& s) {
  const auto n = [](auto v) { return std::string(Engine::EnumName(v)); };
  return n(s.srcColor) + " " + n(s.dstColor) + " " + n(s.srcAlpha) + " " + n(s.dstAlpha) + " " +
         n(s.colorOp) + " " + n(s.alphaOp);
}

/// Every operation as colour and alpha operation together, as the colour operation only and as the
/// alpha operation only; every factor in each of the four places, once blended by the GPU (add)
/// and once in the shader (next to a logical operation on the other part).
std::vector<BlendState> BlendStates() {
  const auto sa = BlendMode::SrcAlpha, isa = BlendMode::OneMinusSrcAlpha, one = BlendMode::One;
  std::vector<BlendState> states;
  for (const auto& op : EnumMembers(BlendOp{})) {
    // Source alpha and its complement serve as factors for all operations, so that an operation
    // wrongly ignoring or wrongly applying the factors gives different numbers.
    states.push_back({sa, isa, sa, isa, op.value, op.value});
    states.push_back({sa, isa, sa, isa, op.value, BlendOp::Add});
    states.push_back({sa, isa, sa, isa, BlendOp::Add, op.value});
  }
  for (const auto& factor : EnumMembers(BlendMode{})) {
    const BlendMode f = factor.value;
    // LogicalXor on the other part forces the whole draw into the shader, so the same factor is
    // checked in both implementations.
    for (BlendOp other : {BlendOp::Add, BlendOp::LogicalXor}) {
      states.push_back({f, one, one, one, BlendOp::Add, other});
      states.push_back({one, f, one, one, BlendOp::Add, other});
      states.push_back({one, one, f, one, other, BlendOp::Add});
      states.push_back({one, one, one, f, other, BlendOp::Add});
    }
    // One more state per factor, with different factors for colour and alpha and subtractions in
    // opposite directions. Mixing up the two parts, or the order of the operands, changes the
    // result.
    states.push_back({f, BlendMode::OneMinusDstColor, BlendMode::DstAlpha, f, BlendOp::Subtract,
                      BlendOp::ReverseSubtract});
  }
  return states;
}

// Gives the factor for all four channels. ExpectedSrcDst uses rgb of the colour factors and only a
// of the alpha factors, so an alpha factor of SrcColor amounts to the source's alpha.
vec4 Factor(BlendMode factor, vec4 s, vec4 d) {
  switch (factor) {
    case BlendMode::Zero:
      return vec4(0);
    case BlendMode::One:
      return vec4(1);
    case BlendMode::DstColor:
      return d;
    case BlendMode::SrcColor:
      return s;
    case BlendMode::OneMinusDstColor:
      return vec4(1) - d;
    case BlendMode::SrcAlpha:
      return vec4(s.a);
    case BlendMode::OneMinusSrcColor:
      return vec4(1) - s;
    case BlendMode::DstAlpha:
      return vec4(d.a);
    case BlendMode::OneMinusDstAlpha:
      return vec4(1 - d.a);
    case BlendMode::SrcAlphaSaturate:
      // The only factor whose alpha follows a different rule from its colour: alpha is always 1.
      // For the first pair, s.a = 0.8 and d.a = 0.4, the colour factor is min(0.8, 0.6) = 0.6.
      return vec4(vec3(std::min(s.a, 1 - d.a)), 1);
    case BlendMode::OneMinusSrcAlpha:
      return vec4(1 - s.a);
  }
  return vec4(NAN);
}

/// A logical operation on 8-bit numbers, as GL applies it to an 8-bit target.
float Logical(BlendOp op, float sourceValue, float destinationValue) {
  // Clamping comes before rounding, so values outside [0, 1] become 0 or 255 and the bit
  // operations start from one byte.
  const auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  const int s = byte(sourceValue), d = byte(destinationValue);
  int r = 0;
  switch (op) {
    case BlendOp::LogicalClear:
      r = 0;
      break;
    case BlendOp::LogicalSet:
      r = ~0;
      break;
    case BlendOp::LogicalCopy:
      r = s;
      break;
    case BlendOp::LogicalCopyInverted:
      r = ~s;
      break;
    case BlendOp::LogicalNoop:
      r = d;
      break;
    case BlendOp::LogicalInvert:
      r = ~d;
      break;
    case BlendOp::LogicalAnd:
      r = s & d;
      break;
    case BlendOp::LogicalNand:
      r = ~(s & d);
      break;
    case BlendOp::LogicalOr:
      r = s | d;
      break;
    case BlendOp::LogicalNor:
      r = ~(s | d);
      break;
    case BlendOp::LogicalXor:
      r = s ^ d;
      break;
    case BlendOp::LogicalEquivalence:
      r = ~(s ^ d);
      break;
    case BlendOp::LogicalAndReverse:
      r = s & ~d;
      break;
    case BlendOp::LogicalAndInverted:
      r = ~s & d;
      break;
    case BlendOp::LogicalOrReverse:
      r = s | ~d;
      break;
    case BlendOp::LogicalOrInverted:
      r = ~s | d;
      break;
    // Arithmetic and advanced operations do not belong here; Operate sorts them out before
    // calling.
    default:
      return NAN;
  }
  // The complement of an int also sets the bits above the byte, and the mask drops them: ~51 is
  // -52, and -52 & 255 is 204, or 0.8. LogicalSet gets its 255 the same way.
  return static_cast<float>(r & 255) / 255;
}

// The functions of GL_KHR_blend_equation_advanced, cs the source's and cd the destination's colour.
float Lum(vec3 c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
// Brings a colour back into [0, 1] by pulling its channels towards its luminosity, which stays the
// same. (1.2, 0.5, 0.5) has Lum 0.71 and becomes about (1, 0.586, 0.586), again with Lum 0.71.
vec3 ClipColor(vec3 c) {
  const float l = Lum(c);
  const float n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
  // The second condition keeps the divisor above zero, as x > l does in the next step.
  if (n < 0 && l > n) c = l + (c - l) * l / (l - n);
  if (x > 1 && x > l) c = l + (c - l) * (1 - l) / (x - l);
  return c;
}
vec3 SetLum(vec3 c, float l) { return ClipColor(c + (l - Lum(c))); }
float Sat(vec3 c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
// Stretches the channels so that the smallest becomes 0 and the largest s: (0.2, 0.4, 0.6) with s
// = 0.2 gives (0, 0.1, 0.2). A gray colour has no spread to stretch and gives black instead of a
// division by zero. SetLum then restores the brightness.
vec3 SetSat(vec3 c, float s) {
  const float n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
  return x > n ? (c - n) * s / (x - n) : vec3(0);
}

// Takes colours already divided by their alpha. The HSL operations need all three channels
// together and are handled in AdvancedFunction.
float AdvancedChannel(BlendOp op, float cs, float cd) {
  switch (op) {
    case BlendOp::Multiply:
      return cs * cd;
    case BlendOp::Screen:
      return cs + cd - cs * cd;
    case BlendOp::Overlay:
      return cd <= 0.5f ? 2 * cs * cd : 1 - 2 * (1 - cs) * (1 - cd);
    case BlendOp::Darken:
      return std::min(cs, cd);
    case BlendOp::Lighten:
      return std::max(cs, cd);
    case BlendOp::ColorDodge:
      // The order of the tests decides the corner case: a black destination stays black even under
      // a full source. The test for cs >= 1 keeps the divisor above zero.
      return cd <= 0 ? 0 : cs >= 1 ? 1 : std::min(1.0f, cd / (1 - cs));
    case BlendOp::ColorBurn:
      // The mirror image of the dodge: a full destination stays 1 even under a black source, and
      // only then is a zero source caught before the division.
      return cd >= 1 ? 1 : cs <= 0 ? 0 : 1 - std::min(1.0f, (1 - cd) / cs);
    case BlendOp::HardLight:
      return cs <= 0.5f ? 2 * cs * cd : 1 - 2 * (1 - cs) * (1 - cd);
    case BlendOp::SoftLight:
      if (cs <= 0.5f) return cd - (1 - 2 * cs) * cd * (1 - cd);
      // The same curve as in SoftLight above with the subtraction of the backdrop already worked
      // in, hence 3 in place of 4.
      if (cd <= 0.25f) return cd + (2 * cs - 1) * cd * ((16 * cd - 12) * cd + 3);
      return cd + (2 * cs - 1) * (std::sqrt(cd) - cd);
    case BlendOp::Difference:
      return std::abs(cd - cs);
    case BlendOp::Exclusion:
      return cs + cd - 2 * cs * cd;
    default:
      return NAN;
  }
}

// In the HSL operations one colour lends a property to the other; apart from HSLLuminosity, which
// takes the source's, the destination's luminosity is kept. SetSat has to run before SetLum,
// because stretching the channels changes their luminosity.
vec3 AdvancedFunction(BlendOp op, vec3 cs, vec3 cd) {
  switch (op) {
    case BlendOp::HSLHue:
      return SetLum(SetSat(cs, Sat(cd)), Lum(cd));
    case BlendOp::HSLSaturation:
      return SetLum(SetSat(cd, Sat(cs)), Lum(cd));
    case BlendOp::HSLColor:
      return SetLum(cs, Lum(cd));
    case BlendOp::HSLLuminosity:
      return SetLum(cd, Lum(cs));
    default:
      return {AdvancedChannel(op, cs.r, cd.r), AdvancedChannel(op, cs.g, cd.g),
              AdvancedChannel(op, cs.b, cd.b)};
  }
}

/// The advanced operations on premultiplied colours: rgb = f sa da + cs sa (1 - da) + cd da (1 - sa).
vec4 Advanced(BlendOp op, vec4 s, vec4 d) {
  // A colour with zero alpha is taken as black. Its value carries no weight, since the products it
  // enters are zero, but a division by zero would give NaN, and NaN times zero is still NaN.
  const vec3 cs = s.a != 0 ? vec3(s) / s.a : vec3(0);
  const vec3 cd = d.a != 0 ? vec3(d) / d.a : vec3(0);
  // The areas covered by both, by the source alone and by the destination alone. For alphas of 0.8
  // and 0.4 they are 0.32, 0.48 and 0.08, which makes an alpha of 0.88.
  const float p0 = s.a * d.a, p1 = s.a * (1 - d.a), p2 = d.a * (1 - s.a);
  return vec4(AdvancedFunction(op, cs, cd) * p0 + cs * p1 + cd * p2, p0 + p1 + p2);
}

// Relies on the order of BlendOp: arithmetic operations first, then the logical ones from
// LogicalClear, then the advanced ones from Multiply. The higher bound must be tested first, or
// advanced operations would be taken for logical ones. Factors count only for Add, Subtract and
// ReverseSubtract.
vec4 Operate(BlendOp op, vec4 s, vec4 d, vec4 sourceFactor, vec4 destinationFactor) {
  if (op >= BlendOp::Multiply) return Advanced(op, s, d);
  if (op >= BlendOp::LogicalClear)
    return {Logical(op, s.r, d.r), Logical(op, s.g, d.g), Logical(op, s.b, d.b), Logical(op, s.a, d.a)};
  switch (op) {
    case BlendOp::Add:
      return s * sourceFactor + d * destinationFactor;
    case BlendOp::Subtract:
      return s * sourceFactor - d * destinationFactor;
    case BlendOp::ReverseSubtract:
      return d * destinationFactor - s * sourceFactor;
    case BlendOp::Min:
      return glm::min(s, d);  // factors ignored, as GPUs do
    case BlendOp::Max:
      return glm::max(s, d);
    default:
      return vec4(NAN);
  }
}

/// Colour from the colour operation and factors, alpha from the alpha ones; s the source (the
/// foreground), d the destination (the background).
Color ExpectedSrcDst(const BlendState& state, Color source, Color destination) {
  const vec4 s = V(source), d = V(destination);
  const vec4 color = Operate(state.colorOp, s, d, Factor(state.srcColor, s, d), Factor(state.dstColor, s, d));
  const vec4 alpha = Operate(state.alphaOp, s, d, Factor(state.srcAlpha, s, d), Factor(state.dstAlpha, s, d));
  // Each call of Operate works out all four channels; rgb is kept from the first and alpha from
  // the second, so the two operations may be of different kinds.
  return C(vec4(vec3(color), alpha.a));
}

/// Sources and destinations of 8-bit numbers (logical operations see no rounding question), with
/// zero and full alphas on either side and distinct hues for the HSL operations, and one pair
/// beyond [0, 1] that float targets keep.
const std::vector<Color> kSources = {
    Bytes(51, 102, 153, 204), Bytes(255, 0, 128, 0),   Bytes(10, 240, 100, 255),
    Bytes(200, 60, 30, 128),  Bytes(230, 40, 90, 200), {1.5f, -0.25f, 0.5f, 0.75f},
};
// Entry i lies under entry i of kSources, so the lists must stay equally long. The third pair has
// a fully empty destination, the second a source with colour but zero alpha.
const std::vector<Color> kDestinations = {
    Bytes(204, 153, 51, 102),  Bytes(64, 191, 32, 255),  Bytes(0, 0, 0, 0),
    Bytes(100, 220, 250, 170), Bytes(30, 120, 200, 220), {2.0f, 0.5f, -1.0f, 1.25f},
};

// Sets all six parameters every time, so nothing of the previous state remains on a reused node.
void Apply(KBlendSrcDstNode& node, const BlendState& s) {
  node.SetSrcColor(KBlendModeParameter(s.srcColor));
  node.SetDstColor(KBlendModeParameter(s.dstColor));
  node.SetSrcAlpha(KBlendModeParameter(s.srcAlpha));
  node.SetDstAlpha(KBlendModeParameter(s.dstAlpha));
  node.SetColorOps(KBlendOpParameter(s.colorOp));
  node.SetAlphaOps(KBlendOpParameter(s.alphaOp));
}

// Sources go into the foreground slot and destinations into the background slot; ExpectedSrcDst
// takes them in the same roles.
TEST(BlendSrcDstTest, EveryFactorAndOperationGivesItsFormulaAtBothPrecisions) {
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "float" : "8-bit");
    auto graph = MakeGraph(high, static_cast<int>(kSources.size()), 1);
    auto background = PixelRow(*graph, kDestinations);
    auto foreground = PixelRow(*graph, kSources);
    auto node = Add<KBlendSrcDstNode>(*graph);
    Link(*graph, *background, *background->outputSlot, *node, *node->backgroundSlot);
    Link(*graph, *foreground, *foreground->outputSlot, *node, *node->foregroundSlot);
    for (const BlendState& state : BlendStates()) {
      SCOPED_TRACE(Name(state));
      Apply(*node, state);
      graph->Execute();
      std::vector<Color> expected;
      for (std::size_t i = 0; i < kSources.size(); ++i)
        expected.push_back(ExpectedSrcDst(state, Stored(kSources[i], high), Stored(kDestinations[i], high)));
      // The GPU's own 8-bit blending rounds its products to 8 bits as well.
      const bool gpuBlends = !KBlendSrcDstNode::BlendsInShader(state.colorOp, state.alphaOp,
                                                               graph->GetMainRT(node->GUID())->Format());
      // Which tolerance applies depends on the path the node takes for the real format of its
      // target, so BlendsInShader is asked instead of repeating its rule here.
      EXPECT_TRUE(RowNear(graph->GetMainRT(node->GUID()), expected, high, gpuBlends ? 1.5f : 0.5f));
      Engine::EndOfFrame();
    }
  }
}

// Checks the decision alone, without drawing. In these cases a logical operation stays with the
// GPU only if colour and alpha share it and the target is 8-bit; advanced operations go to the
// shader in either format.
TEST(BlendSrcDstTest, TheShaderBlendsWhatTheGpuCannotAndNothingElse) {
  const auto rgba8 = RenderTextureFormat::ARGB32, rgbaFloat = RenderTextureFormat::ARGBFloat;
  struct Case {
    BlendOp colorOp, alphaOp;
    RenderTextureFormat format;
    bool inShader;
  };
  for (const Case& c : {
           Case{BlendOp::Add, BlendOp::Max, rgba8, false},
           Case{BlendOp::ReverseSubtract, BlendOp::Min, rgbaFloat, false},
           Case{BlendOp::LogicalXor, BlendOp::LogicalXor, rgba8, false},
           Case{BlendOp::LogicalXor, BlendOp::LogicalXor, rgbaFloat, true},
           Case{BlendOp::LogicalAnd, BlendOp::Add, rgba8, true},
           Case{BlendOp::Add, BlendOp::LogicalOr, rgba8, true},
           Case{BlendOp::LogicalAnd, BlendOp::LogicalOr, rgba8, true},
           Case{BlendOp::Multiply, BlendOp::Multiply, rgba8, true},
           Case{BlendOp::Add, BlendOp::HSLLuminosity, rgbaFloat, true},
       }) {
    EXPECT_EQ(KBlendSrcDstNode::BlendsInShader(c.colorOp, c.alphaOp, c.format), c.inShader)
        << Engine::EnumName(c.colorOp) << " " << Engine::EnumName(c.alphaOp) << " format "
        << static_cast<int>(c.format);
  }
}

// Add covers the GPU path and Screen the shader path, each with one gray input at a time. The gray
// keyword has to follow the input of the current draw and not stay set from the one before.
TEST(BlendSrcDstTest, EachDrawFlagsTheInputItDrawsAndTheShaderPathLeavesNoTexture) {
  struct Case {
    bool grayBackground, grayForeground;
    BlendOp op;
  };
  for (const Case& c : {Case{true, false, BlendOp::Add}, Case{false, true, BlendOp::Add},
                        Case{true, false, BlendOp::Screen}, Case{false, true, BlendOp::Screen}}) {
    SCOPED_TRACE(std::string(c.grayBackground ? "gray" : "RGBA") + " background, " +
                 (c.grayForeground ? "gray" : "RGBA") + " foreground, " +
                 std::string(Engine::EnumName(c.op)));
    auto graph = MakeGraph(true, 2, 2);
    auto gray = GrayFill(*graph, 0.2f);
    auto rgba = SolidColor(*graph, kColor);
    auto node = Add<KBlendSrcDstNode>(*graph);
    const KAbstractTextureNode& bg = c.grayBackground ? static_cast<KAbstractTextureNode&>(*gray) : *rgba;
    const KAbstractTextureNode& fg = c.grayForeground ? static_cast<KAbstractTextureNode&>(*gray) : *rgba;
    Link(*graph, bg, *bg.GetMainOutputSlot(), *node, *node->backgroundSlot);
    Link(*graph, fg, *fg.GetMainOutputSlot(), *node, *node->foregroundSlot);
    const BlendState state{BlendMode::SrcAlpha,
                           BlendMode::OneMinusSrcAlpha,
                           BlendMode::SrcAlpha,
                           BlendMode::OneMinusSrcAlpha,
                           c.op,
                           c.op};
    Apply(*node, state);
    graph->Execute();
    Engine::EndOfFrame();
    // Counted after a first full run, when the targets exist. The second run must come back to the
    // same number, so a temporary texture that was not given back would show.
    const int textures = Engine::Texture::LiveGpuTextureCount();
    graph->Execute();

    // The copy draw widened the gray background; the keyword left set is the blend draw's.
    EXPECT_EQ(node->GetMaterial()->IsKeywordEnabled(KBlendSrcDstNode::KConst::RRR), c.grayForeground);
    const Color grayColor(0.2f, 0.2f, 0.2f, 1.0f);
    const Color expected =
        ExpectedSrcDst(state, c.grayForeground ? grayColor : kColor, c.grayBackground ? grayColor : kColor);
    EXPECT_TRUE(RowNear(graph->GetMainRT(node->GUID()), {expected, expected}, true));
    Engine::EndOfFrame();
    EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), textures);
  }
}

// --- Stored numbers outside the enumerations -------------------------------------------------------

TEST(BlendFamilyTest, AStoredNumberOutsideItsEnumerationIsRefusedBeforeAnythingIsDrawn) {
  struct Case {
    const char* kind;
    const char* field;
    int value;
    const char* message;
  };
  for (const Case& c : {
           Case{"Blend", "colorBlendMode", 11, "Blend: the stored colorBlendMode 11 is not one of 0 to 10."},
           Case{"Blend", "alphaBlendMode", -1, "Blend: the stored alphaBlendMode -1 is not one of 0 to 4."},
           Case{"Blend Src Dst", "dstAlpha", 11,
                "Blend Src Dst: the stored dstAlpha 11 is not one of 0 to 10."},
           Case{"Blend Src Dst", "alphaOps", 36,
                "Blend Src Dst: the stored alphaOps 36 is not one of 0 to 35."},
       }) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.field);
    auto graph = MakeGraph(false, 2, 2);
    // Held by the base class, so that one test body serves both kinds of node.
    std::shared_ptr<KAbstractTextureNode> node;
    // Converting one side to std::string compares the text; two character pointers would compare
    // addresses.
    if (c.kind == std::string("Blend"))
      node = Add<KBlendNode>(*graph);
    else
      node = Add<KBlendSrcDstNode>(*graph);
    // Starting from the node's own stored form and changing one number keeps every other field
    // valid, so the refusal can come only from that field.
    Engine::Json::Value stored;
    node->WriteStored(stored);
    stored[c.field]["value"] = c.value;
    node->ReadStored(stored);
    Engine::Json::Value again;
    node->WriteStored(again);
    EXPECT_EQ(again[c.field]["value"], c.value);  // read as stored
    try {
      graph->Execute();
      ADD_FAILURE() << "drew with a number that names nothing";
    } catch (const Engine::ArgumentException& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // The exception must come before a target is made or bound. A target left active would receive
    // later draws.
    EXPECT_EQ(graph->GetMainRT(node->GUID()), nullptr);
    EXPECT_EQ(Engine::RenderTexture::Active(), nullptr);
  }
}

}  // namespace
}  // namespace KilnTest
