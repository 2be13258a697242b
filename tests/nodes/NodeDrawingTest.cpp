#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string_view>

#include "NodeTestSupport.h"
#include "engine/Log.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/KShaderNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/outputs/KOutputToRTNode.h"
#include "nodes/sources/KLoadTextureNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/tone/KInvertNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::RenderTexture;
using Engine::RenderTextureFormat;

struct KindCase {
  /// Builds the graph around a node of the kind and returns that node.
  std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&)> build;
  /// The colour expected at the pixel centre (u, v).
  std::function<Color(float u, float v)> expected;
};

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
      EXPECT_EQ(rt->Format(), high ? RenderTextureFormat::ARGBFloat : RenderTextureFormat::ARGB32);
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
