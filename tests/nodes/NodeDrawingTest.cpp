#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string_view>

#include "GeneratorFormulas.h"
#include "NodeTestSupport.h"
#include "NoiseReference.h"
#include "engine/Log.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/KShaderNode.h"
#include "nodes/blur/KBlurNode.h"
#include "nodes/blur/KGaussianBlurNode.h"
#include "nodes/blur/KSharpenNode.h"
#include "nodes/gradients/KGradientAngularNode.h"
#include "nodes/gradients/KGradientAxialNode.h"
#include "nodes/gradients/KGradientLinearNode.h"
#include "nodes/gradients/KGradientRadialNode.h"
#include "nodes/noise/KBillowNoiseNode.h"
#include "nodes/noise/KPerlinNoiseNode.h"
#include "nodes/noise/KRidgedNoiseNode.h"
#include "nodes/noise/KValueNoiseNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/outputs/KOutputToRTNode.h"
#include "nodes/patterns/KBrickNode.h"
#include "nodes/patterns/KCheckerboardNode.h"
#include "nodes/patterns/KShapeNode.h"
#include "nodes/sources/KLoadTextureNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/splatter/KSplatterNode.h"
#include "nodes/tone/KInvertNode.h"
#include "nodes/transform/KTransform2dNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::RenderTexture;
using Engine::RenderTextureFormat;

/// A Splatter whose one instance covers the whole output, unturned, over opaque black.
std::shared_ptr<KSplatterNode> WholeOutputSplatter(KGraph& g) {
  auto node = Add<KSplatterNode>(g);
  node->SetTileX(KIntParameter(1));
  node->SetTileY(KIntParameter(1));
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
  return [](KGraph& g) {
    auto node = Add<Node>(g);
    auto source = SolidColor(g);
    Link(g, *source, *source->outputSlot, *node, *node->inputSlot);
    return node;
  };
}

/// A single-channel texel as it reads back.
Color Gray(float value) { return Color(value, 0, 0, 1); }

struct KindCase {
  /// Builds the graph around a node of the kind and returns that node.
  std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&)> build;
  /// The colour expected at the pixel centre (u, v).
  std::function<Color(float u, float v)> expected;
};

/// A Perlin-family node with parameters other than its defaults; Gray reads back as (value, 0, 0, 1).
template <class Node>
KindCase PerlinFamilyCase(int pass) {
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

/// One case per node kind of the library; a kind added to the library without a case here fails
/// the test below.
const std::map<std::string_view, KindCase>& KindCases() {
  static const std::map<std::string_view, KindCase> cases = {
      {"Quorvel.Kiln.KSolidColorNode",
       {[](KGraph& g) { return SolidColor(g); }, [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KLoadTextureNode",
       {[](KGraph& g) {
          // Quadrants, point-sampled so that each covers a quarter of the target exactly.
          auto texture =
              std::make_shared<Engine::Texture2D>(2, 2, Engine::TextureFormat::RGBAFloat, false, true);
          texture->SetPixels(std::vector<Color>{Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1),
                                                Color(1, 1, 1, 0.4f)});
          texture->SetFilterMode(Engine::FilterMode::Point);
          texture->Apply();
          auto node = Add<KLoadTextureNode>(g);
          node->SetCustomTexture(texture);
          return node;
        },
        [](float u, float v) {
          const Color quadrants[2][2] = {{Color(1, 0, 0, 1), Color(0, 1, 0, 1)},
                                         {Color(0, 0, 1, 1), Color(1, 1, 1, 0.4f)}};
          return quadrants[v < 0.5f ? 0 : 1][u < 0.5f ? 0 : 1];
        }}},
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
          node->FilePath().value = "Resources/Targets/live";
          auto source = SolidColor(g);
          Link(g, *source, *source->outputSlot, *node, *node->inputSlot);
          return node;
        },
        // The asset is 8-bit whatever the graph's precision.
        [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KInvertNode",
       {[](KGraph& g) {
          auto node = Add<KInvertNode>(g);
          auto source = SolidColor(g);
          Link(g, *source, *source->outputSlot, *node, *node->inputSlot);
          return node;
        },
        [](float, float) { return Color(0.8f, 0.6f, 0.4f, 0.8f); }}},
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
          return Gray(Formula::RadialRamp({u, v}, {0.5f, 0.5f}, {1, 0.5f}));
        }}},
      {"Quorvel.Kiln.KGradientAngularNode",
       {[](KGraph& g) { return Add<KGradientAngularNode>(g); },
        [](float u, float v) {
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
          return Color(kColor.r * kColor.a, kColor.g * kColor.a, kColor.b * kColor.a, 1);
        }}},
      // blur: a constant input stays as it is
      {"Quorvel.Kiln.KBlurNode", {Filter<KBlurNode>(), [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KGaussianBlurNode", {Filter<KGaussianBlurNode>(), [](float, float) { return kColor; }}},
      {"Quorvel.Kiln.KSharpenNode", {Filter<KSharpenNode>(), [](float, float) { return kColor; }}},
      // noise
      {"Quorvel.Kiln.KPerlinNoiseNode", PerlinFamilyCase<KPerlinNoiseNode>(0)},
      {"Quorvel.Kiln.KBillowNoiseNode", PerlinFamilyCase<KBillowNoiseNode>(1)},
      {"Quorvel.Kiln.KRidgedNoiseNode", PerlinFamilyCase<KRidgedNoiseNode>(2)},
      {"Quorvel.Kiln.KValueNoiseNode",
       {[](KGraph& g) {
          auto node = Add<KValueNoiseNode>(g);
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
          for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) texture->SetPixel(x, y, TransformInput(x, y));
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
          const int x = static_cast<int>(std::floor((px + 1) / 2 * 8)),
                    y = static_cast<int>(std::floor((py + 1) / 2 * 4));
          return TransformInput((x % 8 + 8) % 8, (y % 4 + 4) % 4);
        }}},
  };
  return cases;
}

TEST(NodeDrawingTest, EveryKindDrawsItsOutputAtBothPrecisions) {
  ResourceRoot resources;
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    SCOPED_TRACE(kind.fullName);
    auto found = KindCases().find(kind.fullName);
    ASSERT_NE(found, KindCases().end()) << "no drawing case for this kind";
    for (bool high : {false, true}) {
      SCOPED_TRACE(high ? "high precision" : "normal precision");
      auto graph = MakeGraph(high, 8, 4);
      auto node = found->second.build(*graph);
      EXPECT_EQ(node->TypeFullName(), kind.fullName);
      graph->Execute();
      auto rt = graph->GetMainRT(node->GUID());
      ASSERT_NE(rt, nullptr);
      EXPECT_EQ(rt->Format(), KTargetFormat(node->GetMainOutputSlot()->DataType(), high));
      EXPECT_EQ(RenderTexture::Active(), nullptr);
      const auto pixels = ReadBack(rt);
      for (auto [x, y] : {std::pair{0, 0}, {7, 3}, {4, 2}, {1, 3}, {6, 0}}) {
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
  std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&)> add;
  std::function<const KSlot&(const KAbstractTextureNode&)> input;
  std::function<Color(const Color& in)> expected;
};

const std::vector<FilterCase>& FilterCases() {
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
      // The defaults sample the input one to one.
      {"Transform 2D", [](KGraph& g) { return Add<KTransform2dNode>(g); },
       [](const KAbstractTextureNode& n) -> const KSlot& {
         return *static_cast<const KTransform2dNode&>(n).inputSlot;
       },
       [](const Color& c) { return c; }},
  };
  return cases;
}

/// The material of a node that draws with a shader, or null.
std::shared_ptr<Engine::Material> MaterialOf(const KAbstractTextureNode& node) {
  auto* shaderNode = dynamic_cast<const KShaderNode*>(&node);
  return shaderNode ? shaderNode->GetMaterial() : nullptr;
}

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
      auto material = MaterialOf(*node);
      ASSERT_NE(material, nullptr);
      EXPECT_TRUE(material->IsKeywordEnabled("RRR"));
      const float g = 51 / 255.0f;  // 0.2 through the 8-bit fill
      EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(node->GUID())), 2, 1, c.expected(Color(g, g, g, 1)),
                            tolerance));

      graph->GraphData()->RemoveEdges({edge->GUID()});
      auto rgba = SolidColor(*graph);
      edge = Link(*graph, *rgba, *rgba->outputSlot, *node, input);
      graph->Execute();
      EXPECT_FALSE(material->IsKeywordEnabled("RRR"));
      EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(node->GUID())), 2, 1, c.expected(kColor), tolerance));

      // Unconnected: the shader's default, transparent black, and no flag.
      graph->GraphData()->RemoveEdges({edge->GUID()});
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
  const std::vector<std::shared_ptr<KAbstractTextureNode>> nodes = {solid, invert, output, toRT};

  graph->Execute();
  Engine::EndOfFrame();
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
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), liveTextures);
  EXPECT_EQ(Engine::Shader::CompiledProgramCount(), programs);

  // A new precision re-creates the targets but keeps the materials.
  graph->SetUseHighPrecision(true);
  graph->Execute();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(MaterialOf(*nodes[i]), materials[i]);
    EXPECT_NE(graph->GetMainRT(nodes[i]->GUID()), targets[i]);
  }
  Engine::EndOfFrame();
}

TEST(NodeDrawingTest, APassTheShaderLacksIsLoggedAndDrawsNothing) {
  auto graph = MakeGraph(true, 4, 4);
  auto solid = SolidColor(*graph);
  graph->Execute();
  auto target = graph->GetMainRT(solid->GUID());
  Engine::LogCapture log;
  EXPECT_NO_THROW(KDrawing::DrawFullQuad(target, *solid->GetMaterial(), 1));
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_EQ(log.Errors()[0], "Shader \"Hidden/Kiln/SolidColor\" has no pass 1; nothing drawn.");
  EXPECT_EQ(RenderTexture::Active(), nullptr);
  EXPECT_TRUE(PixelNear(*ReadBack(target), 1, 1, kColor, 1e-6f));
}

}  // namespace
}  // namespace KilnTest
