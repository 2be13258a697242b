/*
 * Draws the library's node kinds through real graphs and compares the pixels with colours worked
 * out on the CPU. One table, looked up by a kind's full name, pairs a graph builder with a
 * function giving the expected colour at a pixel centre; the first test walks the library and
 * needs an entry for each kind that draws an output. A second table drives the kinds with one
 * flagged input through gray, RGBA and unconnected states on a single graph. The remaining tests
 * check that a repeated run reuses its materials and targets, and that a pass missing from a
 * shader draws nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string_view>

#include "GeneratorFormulas.h"
#include "NodeTestSupport.h"
#include "NoiseReference.h"
#include "TextureSources.h"
#include "engine/Log.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/KShaderNode.h"
#include "nodes/adjust/KCurveNode.h"
#include "nodes/adjust/KLevelsNode.h"
#include "nodes/blend/KBlendNode.h"
#include "nodes/blend/KBlendSrcDstNode.h"
#include "nodes/blur/KBlurNode.h"
#include "nodes/blur/KGaussianBlurNode.h"
#include "nodes/blur/KSharpenNode.h"
#include "nodes/channels/KAlphaMergeNode.h"
#include "nodes/channels/KAlphaSplitNode.h"
#include "nodes/channels/KChannelsShuffleNode.h"
#include "nodes/channels/KColorspaceConversionNode.h"
#include "nodes/channels/KRgbaMergeNode.h"
#include "nodes/channels/KRgbaSplitNode.h"
#include "nodes/effects/KEmbossNode.h"
#include "nodes/effects/KNormalNode.h"
#include "nodes/effects/KWarpNode.h"
#include "nodes/gradients/KGradientAngularNode.h"
#include "nodes/gradients/KGradientAxialNode.h"
#include "nodes/gradients/KGradientLinearNode.h"
#include "nodes/gradients/KGradientRadialNode.h"
#include "nodes/graphs/KGraphInputNode.h"
#include "nodes/layout/KRerouteNode.h"
#include "nodes/maps/KGradientMapDynamicNode.h"
#include "nodes/maps/KGradientMapNode.h"
#include "nodes/noise/KBillowNoiseNode.h"
#include "nodes/noise/KPerlinNoiseNode.h"
#include "nodes/noise/KRidgedNoiseNode.h"
#include "nodes/noise/KValueNoiseNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/outputs/KOutputToRTNode.h"
#include "nodes/patterns/KBrickNode.h"
#include "nodes/patterns/KCheckerboardNode.h"
#include "nodes/patterns/KShapeNode.h"
#include "nodes/polar/KCartesianToPolarNode.h"
#include "nodes/polar/KPolarToCartesianNode.h"
#include "nodes/sources/KLoadTextureNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/splatter/KSplatterNode.h"
#include "nodes/tone/KClampNode.h"
#include "nodes/tone/KContrastBrightnessNode.h"
#include "nodes/tone/KGrayscaleNode.h"
#include "nodes/tone/KHslNode.h"
#include "nodes/tone/KInvertNode.h"
#include "nodes/tone/KPowNode.h"
#include "nodes/tone/KStepNode.h"
#include "nodes/tone/KThresholdNode.h"
#include "nodes/transform/KCropNode.h"
#include "nodes/transform/KMirrorNode.h"
#include "nodes/transform/KQuadTransformNode.h"
#include "nodes/transform/KSkewNode.h"
#include "nodes/transform/KTransform2dNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::RenderTexture;
using Engine::RenderTextureFormat;

/// A Splatter whose one instance covers the whole output, unturned, over opaque black.
std::shared_ptr<KSplatterNode> WholeOutputSplatter(KGraph& g) {
  // One tile each way gives a single instance. The offsets and rotations below are random between
  // a minimum and a maximum, so setting both ends to 0 removes the randomness whatever the seed.
  auto node = Add<KSplatterNode>(g);
  node->SetTileX(KIntParameter(1));
  node->SetTileY(KIntParameter(1));
  // Walks the four setters as member function pointers, which works because they share one
  // signature.
  for (auto set : {&KSplatterNode::SetOffsetMinX, &KSplatterNode::SetOffsetMaxX,
                   &KSplatterNode::SetOffsetMinY, &KSplatterNode::SetOffsetMaxY})
    (node.get()->*set)(KFloatParameter(0));
  node->SetRotationMin(KFloatParameter(0));
  node->SetRotationMax(KFloatParameter(0));
  return node;
}

/// A graph of a solid colour through a node of kind `Node`.
template <class Node>
std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&)> Filter() {
  // The graph is built only when the returned function is called, so one table row can build
  // afresh for each precision. Node needs a member named inputSlot, and its parameters stay at
  // their defaults.
  return [](KGraph& g) {
    auto node = Add<Node>(g);
    auto source = SolidColor(g);
    Link(g, *source, *source->outputSlot, *node, *node->inputSlot);
    return node;
  };
}

/// A single-channel texel as it reads back.
Color Gray(float value) { return Color(value, 0, 0, 1); }
/// A second colour exact in 8 bits, for kinds with two colour inputs.
constexpr Color kOtherColor(1.0f, 0.6f, 0.2f, 0.4f);

/// sRGB-encoded to linear (IEC 61966-2-1).
float SrgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

// The same case runs at normal and at high precision, so neither function may depend on which one
// it is. Expected colours are written unrounded, and the test's tolerance takes up the 8-bit
// rounding.
struct KindCase {
  /// Builds the graph around a node of the kind and returns that node.
  std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&)> build;
  /// The colour expected at the pixel centre (u, v).
  std::function<Color(float u, float v)> expected;
};

/// A node of kind `T` fed by a Solid Color of kColor; `set` gives it its parameters.
template <class T>
std::shared_ptr<T> FedByColor(KGraph& g, const std::function<void(T&)>& set = {}) {
  auto node = Add<T>(g);
  // The default argument is an empty std::function, and calling one throws, so it is tested first.
  if (set) set(*node);
  auto source = SolidColor(g);
  Link(g, *source, *source->outputSlot, *node, *node->inputSlot);
  return node;
}

/// A Perlin-family node with parameters other than its defaults; Gray reads back as (value, 0, 0, 1).
template <class Node>
KindCase PerlinFamilyCase(int pass) {
  // The scale 3, seed 7 and variant 0.3 appear both in the builder and in the reference formula
  // and must stay equal. Only the pass differs between the three kinds: 0 for Perlin, 1 for Billow
  // and 2 for Ridged, each working on the same gradient noise.
  return {
      [](KGraph& g) {
        auto node = Add<Node>(g);
        node->SetScale(KIntParameter(3));
        node->SetSeed(KIntParameter(7));
        node->SetVariant(KFloatParameter(0.3f));
        return node;
      },
      [pass](float u, float v) { return Color(PerlinPass(pass, GradientNoise(u, v, 3, 7, 0.3f)), 0, 0, 1); }};
}

/// Texel (x, y) of the 8 x 4 picture that feeds Transform 2D; every channel exact in 8 bits.
Color TransformInput(int x, int y) { return Color(x * 32 / 255.0f, y * 64 / 255.0f, 0.2f, 1); }
/// A node of kind `T` with its input `in` fed by `source`'s main output.
template <class T>
std::shared_ptr<T> Fed(KGraph& g, const std::shared_ptr<KAbstractTextureNode>& source,
                       const std::shared_ptr<KSlot> T::*in) {
  // The member pointer names the slot to feed, since kinds call their input inputSlot,
  // mainTextureSlot and so on. The source may be of any kind, because its main output is asked for
  // through the base class.
  auto node = Add<T>(g);
  Link(g, *source, *source->GetMainOutputSlot(), *node, *((*node).*in));
  return node;
}

/// The 8 x 4 pattern of `PatternTexel` at the texel under (u, v), wrapped.
Color PatternAt(float u, float v) {
  // The wrap matters to the rows that shift the picture: they pass coordinates below 0 or above 1
  // and rely on getting the texel from the opposite edge.
  auto [x, y] = TexelUnder(u, v, 8, 4);
  return PatternTexel(x, y);
}

/// The slope of the 8 x 4 pattern's red at the texel under (u, v).
Engine::Vector2 PatternSlope(float u, float v) {
  // Uses the same texel lookup as PatternAt, so a reference that needs both colour and slope takes
  // them from one place.
  auto [x, y] = TexelUnder(u, v, 8, 4);
  return HeightSlope(PatternTexel, 8, 4, x, y);
}

/// A 2 x 2 picture of four colours, point-sampled so that each covers a quarter of the target exactly.
std::shared_ptr<Engine::Texture2D> Quadrants() {
  auto texture = std::make_shared<Engine::Texture2D>(2, 2, Engine::TextureFormat::RGBAFloat, false, true);
  // The colours run along u first and then along v, the order QuadrantAt repeats. The last one has
  // alpha 0.4, so a source that drops alpha is noticed.
  texture->SetPixels(
      std::vector<Color>{Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 1, 0.4f)});
  texture->SetFilterMode(Engine::FilterMode::Point);
  texture->Apply();
  return texture;
}

/// What `Quadrants` draws at (u, v).
Color QuadrantAt(float u, float v) {
  const Color quadrants[2][2] = {{Color(1, 0, 0, 1), Color(0, 1, 0, 1)},
                                 {Color(0, 0, 1, 1), Color(1, 1, 1, 0.4f)}};
  // No pixel centre of the 8 x 4 target falls on the dividing line: the nearest are u = 0.4375 and
  // 0.5625, and v = 0.375 and 0.625. The comparison with 0.5 is therefore never a tie.
  return quadrants[v < 0.5f ? 0 : 1][u < 0.5f ? 0 : 1];
}

/// One case per node kind of the library; a kind added to the library without a case here fails
/// the test below.
const std::map<std::string_view, KindCase>& KindCases() {
  // Built on the first call and kept. The keys are views of string literals, which live as long as
  // the program, so no copies are needed. A key must match the library's full name exactly, and of
  // two rows with the same key only one would survive, without any error.
  static const std::map<std::string_view, KindCase> cases = {
      {"Quorvel.Kiln.KSolidColorNode",
       {[](KGraph& g) { return SolidColor(g); }, [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KLoadTextureNode",
       {[](KGraph& g) {
          auto node = Add<KLoadTextureNode>(g);
          node->SetCustomTexture(Quadrants());
          return node;
        },
        QuadrantAt}},
      {"Quorvel.Kiln.KGraphInputNode",
       {[](KGraph& g) {
          auto node = Add<KGraphInputNode>(g);
          // Fed with the same picture as the Load Texture row, so both kinds share one expected
          // function.
          node->SetFeed(Quadrants());
          return node;
        },
        QuadrantAt}},
      {"Quorvel.Kiln.KOutputNode",
       {[](KGraph& g) {
          auto node = Add<KOutputNode>(g);
          auto source = SolidColor(g);
          Link(g, *source, *source->outputSlot, *node, *node->inputSlot);
          return node;
        },
        [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KOutputToRTNode",
       {[](KGraph& g) {
          auto node = Add<KOutputToRTNode>(g);
          // kColor is 51, 102, 153 and 204 out of 255, so passing through the 8-bit asset does not
          // change it and one expected colour serves both precisions.
          node->FilePath().value = "Resources/Targets/live";
          auto source = SolidColor(g);
          Link(g, *source, *source->outputSlot, *node, *node->inputSlot);
          return node;
        },
        // The asset is 8-bit whatever the graph's precision.
        [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KInvertNode",
       {[](KGraph& g) {
          // kColor is (0.2, 0.4, 0.6, 0.8). Red, green and blue turn into one minus themselves,
          // while alpha stays at 0.8.
          auto node = Add<KInvertNode>(g);
          auto source = SolidColor(g);
          Link(g, *source, *source->outputSlot, *node, *node->inputSlot);
          return node;
        },
        [](float, float) { return Color(0.8f, 0.6f, 0.4f, 0.8f); }}},
      // layout
      {"Quorvel.Kiln.KRerouteNode",
       {[](KGraph& g) {
          auto node = Add<KRerouteNode>(g);
          auto source = SolidColor(g);
          Link(g, *source, *source->outputSlot, *node, *node->inputSlot);
          return node;
        },
        [](float, float) { return kColor; }}},
      // gradients
      {"Quorvel.Kiln.KGradientLinearNode",
       {[](KGraph& g) { return Add<KGradientLinearNode>(g); },
        [](float u, float) { return Gray(Formula::LinearRamp(u, 1)); }}},
      {"Quorvel.Kiln.KGradientAxialNode",
       {[](KGraph& g) { return Add<KGradientAxialNode>(g); },
        [](float u, float v) { return Gray(Formula::AxialRamp((u + v) / 2, false)); }}},
      {"Quorvel.Kiln.KGradientRadialNode",
       {[](KGraph& g) { return Add<KGradientRadialNode>(g); },
        [](float u, float v) {
          // The builder sets no parameters, so the two points written here are the node's
          // defaults. The same goes for the other gradient rows, Brick and Checkerboard: a changed
          // default needs a changed formula call here.
          return Gray(Formula::RadialRamp({u, v}, {0.5f, 0.5f}, {1, 0.5f}));
        }}},
      {"Quorvel.Kiln.KGradientAngularNode",
       {[](KGraph& g) { return Add<KGradientAngularNode>(g); },
        [](float u, float v) {
          // The formula takes a position measured from the middle of the picture, hence the 0.5
          // taken off both coordinates.
          return Gray(Formula::AngularRamp({u - 0.5f, v - 0.5f}));
        }}},
      // patterns
      {"Quorvel.Kiln.KBrickNode",
       {[](KGraph& g) { return Add<KBrickNode>(g); },
        [](float u, float v) { return Gray(Formula::Brick(u, v, 2, 0.1f, 1)); }}},
      {"Quorvel.Kiln.KCheckerboardNode",
       {[](KGraph& g) { return Add<KCheckerboardNode>(g); },
        [](float u, float v) {
          return Formula::CheckerIsColor0(u, v, 2) ? Color::White() : Color::Black();
        }}},
      {"Quorvel.Kiln.KShapeNode",
       {[](KGraph& g) {
          auto node = Add<KShapeNode>(g);
          node->SetShape(KShapeNode::KShapeParameter(KShapeNode::KShape::Cone));
          return node;
        },
        [](float u, float v) {
          // The shape number 3 goes with the Cone chosen in the builder, so the two must be
          // changed together. The position is again measured from the centre.
          return Gray(Formula::Shape(3, {u - 0.5f, v - 0.5f}, 0.5f));
        }}},
      // splatter
      {"Quorvel.Kiln.KSplatterNode",
       {[](KGraph& g) {
          auto node = WholeOutputSplatter(g);
          node->SetMaskThreshold(KFloatParameter(0));
          auto shape = SolidColor(g);
          Link(g, *shape, *shape->outputSlot, *node, *node->shapeSlot);
          // Alpha 1, so that the blend factor is 8-bit exact; every map 0.2: the maps scale random
          // amounts that are all 0 here, and the mask is above the threshold.
          for (const auto& slot : {node->shapeAlphaSlot, node->offsetMapSlot, node->rotationMapSlot,
                                   node->scaleMapSlot, node->maskMapSlot}) {
            auto gray = Add<KGrayFillNode>(g);
            if (slot == node->shapeAlphaSlot) gray->value = 1;
            Link(g, *gray, *gray->outputSlot, *node, *slot);
          }
          return node;
        },
        [](float, float) {
          // With the shape's alpha map at 1, the colour's own alpha 0.8 is the weight over black:
          // 0.2, 0.4 and 0.6 become 0.16, 0.32 and 0.48. The background is opaque, so alpha ends
          // at 1.
          return Color(kColor.r * kColor.a, kColor.g * kColor.a, kColor.b * kColor.a, 1);
        }}},
      // blur: a constant input stays as it is
      {"Quorvel.Kiln.KBlurNode", {Filter<KBlurNode>(), [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KGaussianBlurNode", {Filter<KGaussianBlurNode>(), [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KSharpenNode", {Filter<KSharpenNode>(), [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KGrayscaleNode",
       {[](KGraph& g) { return FedByColor<KGrayscaleNode>(g); },
        [](float, float) { return Color(0.2126f * 0.2f + 0.7152f * 0.4f + 0.0722f * 0.6f, 0, 0, 1); }}},
      {"Quorvel.Kiln.KPowNode",
       {[](KGraph& g) { return FedByColor<KPowNode>(g, [](KPowNode& n) { n.SetPower(2); }); },
        [](float, float) { return Color(0.04f, 0.16f, 0.36f, 0.8f); }}},
      {"Quorvel.Kiln.KStepNode",
       {[](KGraph& g) { return FedByColor<KStepNode>(g, [](KStepNode& n) { n.SetStep(KIntParameter(3)); }); },
        [](float, float) { return Color(0, 0.5f, 0.5f, 0.8f); }}},
      {"Quorvel.Kiln.KClampNode",
       {[](KGraph& g) {
          // The values make each channel meet a different case: red 0.2 is raised to 0.3, green
          // 0.4 lies inside the range and stays, and blue 0.6 is cut to 0.5. Alpha drops from 0.8
          // to 0.5 only because clamping is switched on for it.
          return FedByColor<KClampNode>(g, [](KClampNode& n) {
            n.SetMax(KFloatParameter(0.5f));
            n.SetMin(KFloatParameter(0.3f));
            n.SetApplyToAlpha(KBoolParameter(true));
          });
        },
        [](float, float) { return Color(0.3f, 0.4f, 0.5f, 0.5f); }}},
      {"Quorvel.Kiln.KThresholdNode",
       {[](KGraph& g) {
          auto node = Add<KThresholdNode>(g);
          // The input 0.2 lies between the two bounds 0.1 and 0.5, which gives the full value 1 in
          // a single-channel output.
          node->SetThresholdHigh(KFloatParameter(0.5f));
          node->SetThresholdLow(KFloatParameter(0.1f));
          auto gray = Add<KGrayFillNode>(g);  // 0.2
          Link(g, *gray, *gray->outputSlot, *node, *node->inputSlot);
          return node;
        },
        [](float, float) { return Color(1, 0, 0, 1); }}},
      {"Quorvel.Kiln.KContrastBrightnessNode",
       {[](KGraph& g) {
          // Worked for red: 0.2 + 0.8 / 4 = 0.4. Contrast stays at its default and alpha is not
          // touched.
          return FedByColor<KContrastBrightnessNode>(
              g, [](KContrastBrightnessNode& n) { n.SetBrightness(KFloatParameter(0.5f)); });
        },
        // Half of the brightness toward white: v + (1 - v) / 4.
        [](float, float) { return Color(0.4f, 0.55f, 0.7f, 0.8f); }}},
      {"Quorvel.Kiln.KHslNode",
       {[](KGraph& g) {
          return FedByColor<KHslNode>(g, [](KHslNode& n) { n.SetSaturation(KIntParameter(-100)); });
        },
        // No saturation left: the lightness, (0.2 + 0.6) / 2, in gray.
        [](float, float) { return Color(0.4f, 0.4f, 0.4f, 0.8f); }}},
      {"Quorvel.Kiln.KCurveNode",
       {[](KGraph& g) {
          return FedByColor<KCurveNode>(g, [](KCurveNode& n) {
            // A straight line from 1 down to 0 turns each value into one minus itself, so the row
            // expects the same colour as Invert. Only the RGB curve is replaced, so alpha keeps
            // its 0.8.
            n.SetCurveRGB(KCurveParameter(Engine::AnimationCurve::Linear(0, 1, 1, 0)));
          });
        },
        [](float, float) { return Color(0.8f, 0.6f, 0.4f, 0.8f); }}},
      {"Quorvel.Kiln.KLevelsNode",
       {[](KGraph& g) {
          // Raising red's lower output end to 0.5 squeezes red into the range 0.5 to 1: 0.5 + 0.2
          // * 0.5 = 0.6. Green and blue pass unchanged, which shows that the control acts on its
          // own channel alone.
          return FedByColor<KLevelsNode>(g, [](KLevelsNode& n) { n.RedControl().value.outLow = 0.5f; });
        },
        [](float, float) { return Color(0.6f, 0.4f, 0.6f, 0.8f); }}},
      // noise
      {"Quorvel.Kiln.KPerlinNoiseNode", PerlinFamilyCase<KPerlinNoiseNode>(0)},
      {"Quorvel.Kiln.KBillowNoiseNode", PerlinFamilyCase<KBillowNoiseNode>(1)},
      {"Quorvel.Kiln.KRidgedNoiseNode", PerlinFamilyCase<KRidgedNoiseNode>(2)},
      {"Quorvel.Kiln.KValueNoiseNode",
       {[](KGraph& g) {
          auto node = Add<KValueNoiseNode>(g);
          // Scale and seed are repeated in the call of the reference formula and must match it.
          node->SetScale(KIntParameter(3));
          node->SetSeed(KIntParameter(7));
          return node;
        },
        [](float u, float v) { return Color(ValueNoise(u, v, 3, 7), 0, 0, 1); }}},
      // transform
      {"Quorvel.Kiln.KTransform2dNode",
       {[](KGraph& g) {
          auto texture =
              std::make_shared<Engine::Texture2D>(8, 4, Engine::TextureFormat::RGBAFloat, false, true);
          // Red encodes the column and green the row, so no two texels are alike and a wrong
          // sampling position shows up as a wrong colour.
          for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) texture->SetPixel(x, y, TransformInput(x, y));
          // With point sampling a pixel takes exactly one texel, so the expected colour needs no
          // blending between neighbours.
          texture->SetFilterMode(Engine::FilterMode::Point);
          texture->Apply();
          auto source = Add<KLoadTextureNode>(g);
          source->SetCustomTexture(texture);
          auto node = Add<KTransform2dNode>(g);
          // Half a turn about the centre, then two pixels right and one down: every pixel centre
          // lands on a texel centre, wrapping around.
          node->SetOffset(KVector2Parameter({50, -50}));
          node->SetRotation(KFloatParameter(180));
          Link(g, *source, *source->outputSlot, *node, *node->inputSlot);
          return node;
        },
        [](float u, float v) {
          // The texel is where the centred position p comes from: -(p - offset).
          const float px = -((2 * u - 1) - 0.5f), py = -((2 * v - 1) + 0.5f);
          // Back from the -1 to 1 range to texel numbers. For pixel (0, 0), u = 0.0625 and v =
          // 0.125 give px = 1.375 and py = 0.25, which become 9.5 and 2.5 and so column 9 and row
          // 2.
          const int x = static_cast<int>(std::floor((px + 1) / 2 * 8)),
                    y = static_cast<int>(std::floor((py + 1) / 2 * 4));
          // The size is added before the second remainder because % keeps the sign of a negative
          // number. Pixel row 3 gives row -1, which becomes 3; column 9 from pixel column 0
          // becomes 1.
          return TransformInput((x % 8 + 8) % 8, (y % 4 + 4) % 4);
        }}},
      // transform: crop, mirror, skew, quad
      {"Quorvel.Kiln.KCropNode",
       {[](KGraph& g) {
          auto node = Fed(g, PatternSource(g, 8, 4), &KCropNode::inputSlot);
          // Centre and size are percentages: 25 plus or minus half of 50 spans 0 to 50 across, and
          // the height is covered in full. The crop keeps the left half in place without scaling
          // it, and the right half shows the background colour.
          node->SetRectCenter(KVector2Parameter({25, 50}));
          node->SetRectSize(KVector2Parameter({50, 100}));
          node->SetBackgroundColor(KColorParameter(Color(1, 0, 0.2f, 1)));
          return node;
        },
        [](float u, float v) { return u < 0.5f ? PatternAt(u, v) : Color(1, 0, 0.2f, 1); }}},
      {"Quorvel.Kiln.KMirrorNode",
       {[](KGraph& g) {
          auto node = Fed(g, PatternSource(g, 8, 4), &KMirrorNode::inputSlot);
          // Only the vertical flip is set here; folding the left half onto the right comes from
          // the node's defaults. Pixel (6, 3) has u = 0.8125 and v = 0.875, which turn into 0.1875
          // and 0.125, texel (1, 0).
          node->SetFlipY(KBoolParameter(true));
          return node;
        },
        [](float u, float v) { return PatternAt(u > 0.5f ? 1 - u : u, 1 - v); }}},
      {"Quorvel.Kiln.KSkewNode",
       {[](KGraph& g) {
          // With this amount each row moves by a whole number of columns, -3, -1, 1 and 3, so
          // pixel centres still land on texel centres. In the top row, pixel (7, 3) reads u =
          // 0.9375 + 0.875 - 0.5 = 1.3125, column 10, which wraps to 2.
          auto node = Fed(g, PatternSource(g, 8, 4), &KSkewNode::inputSlot);
          node->SetSkewAmount(KFloatParameter(0.5f));  // k = 1: x' = x + y about the centre
          return node;
        },
        [](float u, float v) { return PatternAt(u + v - 0.5f, v); }}},
      {"Quorvel.Kiln.KQuadTransformNode",
       {[](KGraph& g) {
          auto node = Fed(g, SolidColor(g), &KQuadTransformNode::inputSlot);
          // The corners go round the left half of the output, starting at the origin and moving
          // along the edge u = 0 first. The input is one solid colour, so the row checks which
          // pixels the quad covers and what fills the rest, not how a picture is stretched inside
          // it.
          node->SetQuad({KVector2Parameter({0, 0}), KVector2Parameter({0, 1}), KVector2Parameter({0.5f, 1}),
                         KVector2Parameter({0.5f, 0})});
          node->SetBackgroundColor(KColorParameter(Color(0, 0.4f, 1, 1)));
          return node;
        },
        [](float u, float) { return u < 0.5f ? kColor : Color(0, 0.4f, 1, 1); }}},
      // maps
      {"Quorvel.Kiln.KGradientMapNode",
       {[](KGraph& g) {
          auto node = Fed(g, Add<KGrayFillNode>(g), &KGradientMapNode::inputSlot);
          Engine::Gradient redToBlue;
          // Colour keys come first and alpha keys second, each with its position from 0 to 1.
          // Alpha is 1 at both ends. At 0.4 the colour is 0.6 of red and 0.4 of blue.
          redToBlue.SetKeys({{Color(1, 0, 0, 1), 0}, {Color(0, 0, 1, 1), 1}}, {{1, 0}, {1, 1}});
          node->SetGradient(KGradientParameter(redToBlue));
          node->SetScale(KFloatParameter(2));
          return node;
        },
        // 51/255 (the fill's 0.2) times 2.
        [](float, float) { return Color(0.6f, 0, 0.4f, 1); }}},
      {"Quorvel.Kiln.KGradientMapDynamicNode",
       {[](KGraph& g) {
          auto gray = Add<KGrayFillNode>(g);
          gray->value = 1.0f / 3;  // 85/255: row 1 of 4, to single precision
          auto node = Fed(g, gray, &KGradientMapDynamicNode::mainTextureSlot);
          auto gradient = PatternSource(g, 8, 4);
          Link(g, *gradient, *gradient->outputSlot, *node, *node->gradientSlot);
          // With the vertical axis the gray value picks the row and the slice picks the column.
          // Both run from the first texel centre to the last, so 1/3 of 3 steps is row 1 and 3/7
          // of 7 steps is column 3. Landing on a centre keeps neighbouring texels out of the
          // result.
          node->SetAxis(KAxisParameter(KAxis::Vertical));
          node->SetSlice(KFloatParameter(3.0f / 7));  // column 3 of 8
          return node;
        },
        [](float, float) { return PatternTexel(3, 1); }}},
      // effects
      {"Quorvel.Kiln.KEmbossNode",
       {[](KGraph& g) {
          auto pattern = PatternSource(g, 8, 4);
          auto node = Fed(g, pattern, &KEmbossNode::mainTextureSlot);
          // One pattern node feeds both the picture and the height map, so the reference may take
          // colour and slope from the same texel.
          Link(g, *pattern, *pattern->outputSlot, *node, *node->heightMapSlot);
          node->SetLightAngle(KFloatParameter(180));
          node->SetIntensity(KFloatParameter(0.5f));
          node->SetHighlightColor(KColorParameter(Color(1, 1, 0.6f, 1)));
          node->SetShadowColor(KColorParameter(Color(0, 0, 0.2f, 0.5f)));
          return node;
        },
        [](float u, float v) {
          // Angle, intensity and the two colours repeat what the builder sets and must be changed
          // in both places. The shadow's alpha of 0.5 differs from the highlight's 1, so mixing
          // the two up would show.
          return EmbossReference(PatternAt(u, v), PatternSlope(u, v), 180, 0.5f, Color(1, 1, 0.6f, 1),
                                 Color(0, 0, 0.2f, 0.5f));
        }}},
      {"Quorvel.Kiln.KNormalNode",
       {[](KGraph& g) {
          auto node = Fed(g, PatternSource(g, 8, 4), &KNormalNode::inputSlot);
          // The strength 0.5 is passed again to the reference, which needs only the slope of the
          // pattern's red channel.
          node->SetStrength(KFloatParameter(0.5f));
          return node;
        },
        [](float u, float v) { return NormalReference(PatternSlope(u, v), 0.5f); }}},
      {"Quorvel.Kiln.KWarpNode",
       {[](KGraph& g) {
          auto node = Fed(g, PatternSource(g, 8, 4), &KWarpNode::mainTextureSlot);
          // Red and green of this map carry the shift, and 0.5 means none. For pixel (7, 3) the
          // sample point is (1.1875, 0.625), column 9 wrapped to 1 and row 2.
          auto vectors = SolidColor(g, Color(1, 0, 0, 1));
          Link(g, *vectors, *vectors->outputSlot, *node, *node->vectorMapSlot);
          node->SetIntensity(KFloatParameter(0.5f));
          return node;
        },
        // (1 - 0.5, 0 - 0.5) * 0.5: a quarter of the width right and of the height down, across the edges.
        [](float u, float v) { return PatternAt(u + 0.25f, v - 0.25f); }}},
      // polar
      {"Quorvel.Kiln.KCartesianToPolarNode",
       {Filter<KCartesianToPolarNode>(), [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KPolarToCartesianNode",
       {Filter<KPolarToCartesianNode>(), [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KAlphaMergeNode",
       {[](KGraph& g) {
          auto node = Add<KAlphaMergeNode>(g);
          auto rgb = SolidColor(g);
          // The gray 0.2 replaces the 0.8 that the colour input carries, so the result tells
          // whether alpha came from the right slot.
          auto alpha = GrayFill(g, 0.2f);
          Link(g, *rgb, *rgb->outputSlot, *node, *node->rgbSlot);
          Link(g, *alpha, *alpha->outputSlot, *node, *node->alphaSlot);
          return node;
        },
        [](float, float) { return Color(0.2f, 0.4f, 0.6f, 0.2f); }}},
      {"Quorvel.Kiln.KAlphaSplitNode",
       {[](KGraph& g) {
          // The main output is the colour part, which is opaque: the input's alpha 0.8 must not
          // show up in it.
          auto node = Add<KAlphaSplitNode>(g);
          auto source = SolidColor(g);
          Link(g, *source, *source->outputSlot, *node, *node->rgbaSlot);
          return node;
        },
        [](float, float) { return Color(0.2f, 0.4f, 0.6f, 1.0f); }}},
      {"Quorvel.Kiln.KRgbaMergeNode",
       {[](KGraph& g) {
          auto node = Add<KRgbaMergeNode>(g);
          // The four values differ, so any two swapped inputs would be noticed. Together they make
          // up kColor, and their order must follow the order of the slots below.
          const float values[] = {0.2f, 0.4f, 0.6f, 0.8f};
          const KSlot* inputs[] = {node->redSlot.get(), node->greenSlot.get(), node->blueSlot.get(),
                                   node->alphaSlot.get()};
          for (int i = 0; i < 4; ++i) {
            auto gray = GrayFill(g, values[i]);
            Link(g, *gray, *gray->outputSlot, *node, *inputs[i]);
          }
          return node;
        },
        [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KRgbaSplitNode",
       {[](KGraph& g) {
          auto node = Add<KRgbaSplitNode>(g);
          auto source = SolidColor(g);
          Link(g, *source, *source->outputSlot, *node, *node->rgbaSlot);
          return node;
        },
        // The main output is R, single-channel.
        [](float, float) { return Color(0.2f, 0, 0, 1); }}},
      {"Quorvel.Kiln.KChannelsShuffleNode",
       {[](KGraph& g) {
          using Source = KChannelsShuffleNode::KChannelSource;
          auto node = Add<KChannelsShuffleNode>(g);
          auto input0 = SolidColor(g);
          auto input1 = SolidColor(g, kOtherColor);
          Link(g, *input0, *input0->outputSlot, *node, *node->inputSlot0);
          Link(g, *input1, *input1->outputSlot, *node, *node->inputSlot1);
          // The letter names the channel and the digit the input, with kOtherColor (1, 0.6, 0.2,
          // 0.4) as input 1. Red takes its alpha 0.4, green and blue both take red 0.2 of input 0,
          // and alpha takes green 0.6 of input 1.
          node->SetOutputRedSource(KChannelsShuffleNode::KChannelSourceParameter(Source::A1));
          node->SetOutputGreenSource(KChannelsShuffleNode::KChannelSourceParameter(Source::R0));
          node->SetOutputBlueSource(KChannelsShuffleNode::KChannelSourceParameter(Source::R0));
          node->SetOutputAlphaSource(KChannelsShuffleNode::KChannelSourceParameter(Source::G1));
          return node;
        },
        [](float, float) { return Color(0.4f, 0.2f, 0.2f, 0.6f); }}},
      {"Quorvel.Kiln.KColorspaceConversionNode",
       {[](KGraph& g) {
          auto node = Add<KColorspaceConversionNode>(g);
          auto source = SolidColor(g);
          Link(g, *source, *source->outputSlot, *node, *node->inputSlot);
          return node;
        },
        [](float, float) {
          // The default direction decodes sRGB to linear and leaves alpha alone. All three values
          // are above 0.04045, so they use the power branch; 0.2 becomes about 0.033.
          return Color(SrgbToLinear(0.2f), SrgbToLinear(0.4f), SrgbToLinear(0.6f), 0.8f);
        }}},
      {"Quorvel.Kiln.KBlendNode",
       {[](KGraph& g) {
          auto node = Add<KBlendNode>(g);
          auto background = SolidColor(g);
          auto foreground = SolidColor(g, kOtherColor);
          // The mask alone sets the weight here, and the foreground's alpha does not enter. Red
          // goes from 0.2 a fifth of the way to 1, giving 0.36, and blue goes from 0.6 toward 0.2,
          // giving 0.52.
          auto mask = GrayFill(g, 0.2f);
          Link(g, *background, *background->outputSlot, *node, *node->backgroundSlot);
          Link(g, *foreground, *foreground->outputSlot, *node, *node->foregroundSlot);
          Link(g, *mask, *mask->outputSlot, *node, *node->maskSlot);
          return node;
        },
        // Normal at the mask's weight 0.2, alpha One.
        [](float, float) { return Color(0.36f, 0.44f, 0.52f, 1.0f); }}},
      {"Quorvel.Kiln.KBlendSrcDstNode",
       {[](KGraph& g) {
          auto node = Add<KBlendSrcDstNode>(g);
          auto background = SolidColor(g);
          auto foreground = SolidColor(g, kOtherColor);
          // Swapping the two links would change the result. Red is 1 * 0.4 + 0.2 * 0.6 = 0.52, and
          // alpha is weighted in the same way: 0.4 * 0.4 + 0.8 * 0.6 = 0.64.
          Link(g, *background, *background->outputSlot, *node, *node->backgroundSlot);
          Link(g, *foreground, *foreground->outputSlot, *node, *node->foregroundSlot);
          return node;
        },
        // The foreground over the background by its alpha 0.4.
        [](float, float) { return Color(0.52f, 0.48f, 0.44f, 0.64f); }}},
  };
  return cases;
}

TEST(NodeDrawingTest, EveryKindDrawsItsOutputAtBothPrecisions) {
  ResourceRoot resources;
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    // Kinds that draw no output have no pixels to compare and need no entry in the table.
    if (!DrawsAnOutput(kind)) continue;
    SCOPED_TRACE(kind.fullName);
    auto found = KindCases().find(kind.fullName);
    // A fatal check, since the iterator is dereferenced below. It also ends the test, so kinds
    // after the first one without an entry are not drawn.
    ASSERT_NE(found, KindCases().end()) << "no drawing case for this kind";
    for (bool high : {false, true}) {
      SCOPED_TRACE(high ? "high precision" : "normal precision");
      // The target has the same 8 x 4 size as the patterns used in the table, so an unshifted
      // pixel centre falls on a texel centre. Another size would need new expected functions.
      auto graph = MakeGraph(high, 8, 4);
      auto node = found->second.build(*graph);
      // Guards against a builder returning some other node of its graph, such as the source, whose
      // pixels would then be compared instead.
      EXPECT_EQ(node->TypeFullName(), kind.fullName);
      graph->Execute();
      auto rt = graph->GetMainRT(node->GUID());
      ASSERT_NE(rt, nullptr);
      EXPECT_EQ(rt->Format(), KTargetFormat(node->GetMainOutputSlot()->DataType(), high));
      // A run must not leave a render target bound behind it, or later drawing would land in that
      // target.
      EXPECT_EQ(RenderTexture::Active(), nullptr);
      const auto pixels = ReadBack(rt);
      // Two opposite corners and three points off the diagonal, so that a flip or a swap of the
      // axes changes at least one of the colours for a picture that varies.
      for (auto [x, y] : {std::pair{0, 0}, {7, 3}, {4, 2}, {1, 3}, {6, 0}}) {
        // Half a pixel is added to get the centre: pixel (7, 3) becomes (0.9375, 0.875).
        const Color expected = found->second.expected((x + 0.5f) / 8, (y + 0.5f) / 4);
        EXPECT_TRUE(PixelNear(*pixels, x, y, expected, Tolerance(high)));
      }
      Engine::EndOfFrame();
    }
  }
}

/// The node kinds with one flagged input, as the tests below drive them.
struct FilterCase {
  const char* name;
  // Adds the node with its parameters but leaves it unlinked, because the test itself connects and
  // disconnects the input.
  std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&)> add;
  // Finds the slot whose gray link switches the RRR keyword on. The casts in these functions are
  // unchecked, so a row must be handed the node that its own add function made.
  std::function<const KSlot&(const KAbstractTextureNode&)> input;
  // Maps a uniform input colour to the uniform output colour. It must also hold for transparent
  // black, which the test passes in for an unconnected input.
  std::function<Color(const Color& in)> expected;
};

template <class T>
const KSlot& InputOf(const KAbstractTextureNode& n) {
  // Instantiated by name in the rows below, so T has to be the class that the row's add function
  // creates.
  return *static_cast<const T&>(n).inputSlot;
}

/// A row for a kind whose flagged input `in` passes a uniform input through unchanged.
template <class T>
FilterCase FilterRow(const char* name, const std::shared_ptr<KSlot> T::*in) {
  // The return type of the second lambda is spelled out, because without it the slot would be
  // returned by value and not as the node's own slot. The member pointer is captured by copy and
  // so outlives this call.
  return {name, [](KGraph& g) { return Add<T>(g); },
          [in](const KAbstractTextureNode& n) -> const KSlot& { return *(static_cast<const T&>(n).*in); },
          [](const Color& c) { return c; }};
}

const std::vector<FilterCase>& FilterCases() {
  // Nothing here compares the rows with the library, so a new kind with a flagged input has to be
  // added by hand.
  static const std::vector<FilterCase> cases = {
      {"Output", [](KGraph& g) { return Add<KOutputNode>(g); },
       [](const KAbstractTextureNode& n) -> const KSlot& {
         return *static_cast<const KOutputNode&>(n).inputSlot;
       },
       [](const Color& c) { return c; }},
      {"Output To RT",
       [](KGraph& g) {
         auto node = Add<KOutputToRTNode>(g);
         node->FilePath().value = "Resources/Targets/live";
         return node;
       },
       [](const KAbstractTextureNode& n) -> const KSlot& {
         return *static_cast<const KOutputToRTNode&>(n).inputSlot;
       },
       [](const Color& c) { return c; }},
      {"Invert", [](KGraph& g) { return Add<KInvertNode>(g); },
       [](const KAbstractTextureNode& n) -> const KSlot& {
         return *static_cast<const KInvertNode&>(n).inputSlot;
       },
       [](const Color& c) { return Color(1 - c.r, 1 - c.g, 1 - c.b, c.a); }},
      {"Splatter", [](KGraph& g) { return WholeOutputSplatter(g); },
       [](const KAbstractTextureNode& n) -> const KSlot& {
         // Only the shape is fed and the maps stay unconnected. Transparent black then has weight
         // 0, so the unconnected case must show the opaque black background.
         return *static_cast<const KSplatterNode&>(n).shapeSlot;
       },
       // Over opaque black.
       [](const Color& c) { return Color(c.r * c.a, c.g * c.a, c.b * c.a, 1); }},
      // A constant input is not sharpened.
      {"Sharpen", [](KGraph& g) { return Add<KSharpenNode>(g); },
       [](const KAbstractTextureNode& n) -> const KSlot& {
         return *static_cast<const KSharpenNode&>(n).inputSlot;
       },
       [](const Color& c) { return c; }},
      // Gray comes out as (value, 0, 0, 1).
      {"Grayscale", [](KGraph& g) { return Add<KGrayscaleNode>(g); }, InputOf<KGrayscaleNode>,
       [](const Color& c) { return Color(0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b, 0, 0, 1); }},
      {"Pow",
       [](KGraph& g) {
         auto node = Add<KPowNode>(g);
         // Squaring tells the channels apart: kColor becomes 0.04, 0.16 and 0.36, and alpha stays
         // as it was.
         node->SetPower(2);
         return node;
       },
       InputOf<KPowNode>, [](const Color& c) { return Color(c.r * c.r, c.g * c.g, c.b * c.b, c.a); }},
      {"Step",
       [](KGraph& g) {
         auto node = Add<KStepNode>(g);
         node->SetStep(KIntParameter(3));
         return node;
       },
       // Bands of a third: 0.2 -> 0, 0.4 and 0.6 -> 0.5.
       InputOf<KStepNode>,
       [](const Color& c) {
         // The cap at 2 keeps the value 1 in the top band: floor(1 * 3) is 3 and would otherwise
         // give 1.5.
         auto step = [](float v) { return std::min(std::floor(v * 3), 2.0f) / 2; };
         return Color(step(c.r), step(c.g), step(c.b), c.a);
       }},
      {"Clamp",
       [](KGraph& g) {
         auto node = Add<KClampNode>(g);
         // Only the lower bound is raised, and clamping of alpha stays off. Transparent black
         // therefore becomes (0.3, 0.3, 0.3, 0).
         node->SetMin(KFloatParameter(0.3f));
         return node;
       },
       InputOf<KClampNode>,
       [](const Color& c) {
         return Color(std::max(c.r, 0.3f), std::max(c.g, 0.3f), std::max(c.b, 0.3f), c.a);
       }},
      {"Contrast Brightness",
       [](KGraph& g) {
         auto node = Add<KContrastBrightnessNode>(g);
         // The darkening counterpart of the other table's row: half of the brightness takes a
         // quarter off each value, so 0.2 becomes 0.15.
         node->SetBrightness(KFloatParameter(-0.5f));
         return node;
       },
       InputOf<KContrastBrightnessNode>,
       [](const Color& c) { return Color(0.75f * c.r, 0.75f * c.g, 0.75f * c.b, c.a); }},
      {"HSL",
       [](KGraph& g) {
         auto node = Add<KHslNode>(g);
         // Full lightness makes any input white, so alpha alone tells the inputs apart: 1 for
         // gray, 0.8 for kColor and 0 for none.
         node->SetLightness(KIntParameter(100));
         return node;
       },
       InputOf<KHslNode>, [](const Color& c) { return Color(1, 1, 1, c.a); }},
      {"Curve",
       [](KGraph& g) {
         auto node = Add<KCurveNode>(g);
         // Only red gets the falling line. With a gray input, green and blue must still carry the
         // gray value, which shows that it was spread over the channels before the curve was
         // applied.
         node->SetCurveR(KCurveParameter(Engine::AnimationCurve::Linear(0, 1, 1, 0)));
         return node;
       },
       InputOf<KCurveNode>, [](const Color& c) { return Color(1 - c.r, c.g, c.b, c.a); }},
      {"Levels",
       [](KGraph& g) {
         auto node = Add<KLevelsNode>(g);
         // Halving the upper output end of the luminance control halves all three colours: kColor
         // becomes (0.1, 0.2, 0.3), with alpha kept.
         node->LuminanceControl().value.outHigh = 0.5f;
         return node;
       },
       InputOf<KLevelsNode>, [](const Color& c) { return Color(c.r / 2, c.g / 2, c.b / 2, c.a); }},
      // The defaults sample the input one to one.
      {"Transform 2D", [](KGraph& g) { return Add<KTransform2dNode>(g); },
       [](const KAbstractTextureNode& n) -> const KSlot& {
         return *static_cast<const KTransform2dNode&>(n).inputSlot;
       },
       [](const Color& c) { return c; }},
      // Each of these shows a uniform input unchanged, and an unconnected one as transparent black.
      FilterRow<KCropNode>("Crop", &KCropNode::inputSlot),
      FilterRow<KMirrorNode>("Mirror", &KMirrorNode::inputSlot),
      FilterRow<KSkewNode>("Skew", &KSkewNode::inputSlot),
      FilterRow<KQuadTransformNode>("Quad Transform", &KQuadTransformNode::inputSlot),
      FilterRow<KGradientMapDynamicNode>("Gradient Map Dynamic", &KGradientMapDynamicNode::gradientSlot),
      FilterRow<KEmbossNode>("Emboss", &KEmbossNode::mainTextureSlot),
      FilterRow<KCartesianToPolarNode>("Cartesian To Polar", &KCartesianToPolarNode::inputSlot),
      FilterRow<KPolarToCartesianNode>("Polar To Cartesian", &KPolarToCartesianNode::inputSlot),
      {"Alpha Merge", [](KGraph& g) { return Add<KAlphaMergeNode>(g); },
       [](const KAbstractTextureNode& n) -> const KSlot& {
         return *static_cast<const KAlphaMergeNode&>(n).rgbSlot;
       },
       // A is unconnected: opaque.
       [](const Color& c) { return Color(c.r, c.g, c.b, 1); }},
      {"Alpha Split", [](KGraph& g) { return Add<KAlphaSplitNode>(g); },
       [](const KAbstractTextureNode& n) -> const KSlot& {
         return *static_cast<const KAlphaSplitNode&>(n).rgbaSlot;
       },
       [](const Color& c) { return Color(c.r, c.g, c.b, 1); }},
      {"RGBA Split", [](KGraph& g) { return Add<KRgbaSplitNode>(g); },
       [](const KAbstractTextureNode& n) -> const KSlot& {
         return *static_cast<const KRgbaSplitNode&>(n).rgbaSlot;
       },
       [](const Color& c) { return Color(c.r, 0, 0, 1); }},
      {"Colorspace Conversion", [](KGraph& g) { return Add<KColorspaceConversionNode>(g); },
       [](const KAbstractTextureNode& n) -> const KSlot& {
         return *static_cast<const KColorspaceConversionNode&>(n).inputSlot;
       },
       [](const Color& c) { return Color(SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b), c.a); }},
  };
  return cases;
}

/// The material of a node that draws with a shader, or null.
std::shared_ptr<Engine::Material> MaterialOf(const KAbstractTextureNode& node) {
  // The cast gives null for a node of another kind, which callers have to expect; the tests below
  // check for it.
  auto* shaderNode = dynamic_cast<const KShaderNode*>(&node);
  return shaderNode ? shaderNode->GetMaterial() : nullptr;
}

// A single-channel texture reads back as (v, 0, 0, 1), while the expected functions are given (v,
// v, v, 1). The RRR keyword makes that difference, so it has to follow the link: on for Gray, off
// for RGBA and off for no link. One graph goes through all these states, since the keyword lives
// in a material that outlasts each change.
TEST(NodeDrawingTest, AGrayInputSetsRrrUntilTheInputIsRelinkedOrUnlinked) {
  ResourceRoot resources;
  for (const FilterCase& c : FilterCases()) {
    for (bool high : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (high ? " high" : " normal"));
      // The asset is 8-bit at both precisions.
      const float tolerance = c.name == std::string("Output To RT") ? Tolerance(false) : Tolerance(high);
      auto graph = MakeGraph(high, 4, 4);
      auto node = c.add(*graph);
      const KSlot& input = c.input(*node);
      auto gray = Add<KGrayFillNode>(*graph);
      auto edge = Link(*graph, *gray, *gray->outputSlot, *node, input);
      graph->Execute();
      EXPECT_EQ(graph->GetMainRT(gray->GUID())->Format(),
                high ? RenderTextureFormat::RFloat : RenderTextureFormat::R8);
      // Kept through all the relinking, so that the last check can show the node switching a
      // keyword on one material and not making a new one.
      auto material = MaterialOf(*node);
      ASSERT_NE(material, nullptr);
      EXPECT_TRUE(material->IsKeywordEnabled("RRR"));
      const float g = 51 / 255.0f;  // 0.2 through the 8-bit fill
      EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(node->GUID())), 2, 1, c.expected(Color(g, g, g, 1)),
                            tolerance));

      // The old edge goes first, so the input has a single source when the colour is linked.
      graph->GraphData()->RemoveEdges({edge->GUID()});
      auto rgba = SolidColor(*graph);
      edge = Link(*graph, *rgba, *rgba->outputSlot, *node, input);
      graph->Execute();
      EXPECT_FALSE(material->IsKeywordEnabled("RRR"));
      EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(node->GUID())), 2, 1, c.expected(kColor), tolerance));

      // Unconnected: the shader's default, transparent black, and no flag.
      graph->GraphData()->RemoveEdges({edge->GUID()});
      // Gray is linked once more so that the keyword is on just before the link is removed. Going
      // straight from RGBA to no link would find it already off and prove nothing.
      auto grayAgain = Link(*graph, *gray, *gray->outputSlot, *node, input);
      graph->Execute();
      EXPECT_TRUE(material->IsKeywordEnabled("RRR"));
      graph->GraphData()->RemoveEdges({grayAgain->GUID()});
      graph->Execute();
      EXPECT_FALSE(material->IsKeywordEnabled("RRR"));
      EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(node->GUID())), 3, 3, c.expected(Color(0, 0, 0, 0)),
                            tolerance));
      EXPECT_EQ(MaterialOf(*node), material);
      Engine::EndOfFrame();
    }
  }
}

TEST(NodeDrawingTest, ASecondExecutionReusesMaterialsAndTargetsAndCreatesNothing) {
  ResourceRoot resources;
  auto graph = MakeGraph(false, 16, 16);
  auto solid = SolidColor(*graph);
  auto invert = Add<KInvertNode>(*graph);
  auto output = Add<KOutputNode>(*graph);
  auto toRT = Add<KOutputToRTNode>(*graph);
  toRT->FilePath().value = "Resources/Targets/live";
  Link(*graph, *solid, *solid->outputSlot, *invert, *invert->inputSlot);
  Link(*graph, *invert, *invert->outputSlot, *output, *output->inputSlot);
  Link(*graph, *invert, *invert->outputSlot, *toRT, *toRT->inputSlot);
  // The order fixes the index shared by the two lists filled below.
  const std::vector<std::shared_ptr<KAbstractTextureNode>> nodes = {solid, invert, output, toRT};

  // The first run creates the materials and targets. The frame is ended before the counts are
  // taken, as it is after the second run, so both counts are read at the same point of a frame.
  graph->Execute();
  Engine::EndOfFrame();
  // Holding shared pointers keeps the first run's objects alive. A replacement could therefore not
  // get the same address and pass for the old object in the comparisons.
  std::vector<std::shared_ptr<Engine::Material>> materials;
  std::vector<std::shared_ptr<RenderTexture>> targets;
  for (const auto& node : nodes) {
    materials.push_back(MaterialOf(*node));
    targets.push_back(graph->GetMainRT(node->GUID()));
  }
  const int liveTextures = Engine::Texture::LiveGpuTextureCount();
  const int programs = Engine::Shader::CompiledProgramCount();

  graph->Execute();
  Engine::EndOfFrame();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(nodes[i]->ClassName());
    EXPECT_NE(materials[i], nullptr);
    EXPECT_EQ(MaterialOf(*nodes[i]), materials[i]);
    EXPECT_EQ(graph->GetMainRT(nodes[i]->GUID()), targets[i]);
  }
  // Comparing the global counts also catches textures and shader programs made during the second
  // run that belong to none of the four nodes.
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), liveTextures);
  EXPECT_EQ(Engine::Shader::CompiledProgramCount(), programs);

  // A new precision re-creates the targets but keeps the materials.
  graph->SetUseHighPrecision(true);
  graph->Execute();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(MaterialOf(*nodes[i]), materials[i]);
    // The former targets are still held in the list, so a different pointer does mean a new
    // object.
    EXPECT_NE(graph->GetMainRT(nodes[i]->GUID()), targets[i]);
  }
  Engine::EndOfFrame();
}

TEST(NodeDrawingTest, APassTheShaderLacksIsLoggedAndDrawsNothing) {
  auto graph = MakeGraph(true, 4, 4);
  auto solid = SolidColor(*graph);
  // Fills the target with kColor, which the last check needs to find unchanged.
  graph->Execute();
  auto target = graph->GetMainRT(solid->GUID());
  // Capturing starts after the normal run, so the single error counted below comes from the faulty
  // draw.
  Engine::LogCapture log;
  // The shader has no pass with index 1. The draw must report this in the log and return without
  // throwing.
  EXPECT_NO_THROW(KDrawing::DrawFullQuad(target, *solid->GetMaterial(), 1));
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_EQ(log.Errors()[0], "Shader \"Hidden/Kiln/SolidColor\" has no pass 1; nothing drawn.");
  // Turning down a draw must not leave the target bound.
  EXPECT_EQ(RenderTexture::Active(), nullptr);
  // The colour from the earlier run is still there, so the target was neither cleared nor drawn
  // over. The graph uses float targets, which allows the tight tolerance.
  EXPECT_TRUE(PixelNear(*ReadBack(target), 1, 1, kColor, 1e-6f));
}

}  // namespace
}  // namespace KilnTest
