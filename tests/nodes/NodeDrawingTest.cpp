#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string_view>

#include "NodeTestSupport.h"
#include "assets/Support.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"
#include "nodes/KNodeLibrary.h"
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

/// Exact in 8 bits: 51, 102, 153 and 204 of 255.
constexpr Color kColor(0.2f, 0.4f, 0.6f, 0.8f);

std::shared_ptr<KSolidColorNode> SolidColor(KGraph& graph, Color color = kColor) {
  auto node = Add<KSolidColorNode>(graph);
  node->SetColor(KColorParameter(color));
  return node;
}

/// A resource root with updatable render-texture assets "Targets/live" (16 x 16, 8-bit) and
/// "Targets/float" (4 x 4, float), and the plain asset "Targets/plain".
class ResourceRoot {
 public:
  ResourceRoot() {
    std::filesystem::create_directories(dir_ / "Targets");
    Engine::File::WriteAllText(dir_ / "Targets/live.rtasset.json",
                               R"({"width": 16, "height": 16, "format": 0, "updatable": true})");
    Engine::File::WriteAllText(dir_ / "Targets/float.rtasset.json",
                               R"({"width": 4, "height": 4, "format": 11, "updatable": true})");
    Engine::File::WriteAllText(dir_ / "Targets/plain.rtasset.json", R"({"width": 16, "height": 16})");
    Engine::Resources::AddRoot(dir_.Path());
  }
  ~ResourceRoot() {
    Engine::Resources::UnloadAll();
    Engine::Resources::ClearRoots();
  }
  const TempDir& Dir() const { return dir_; }

 private:
  TempDir dir_;
};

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
  for (const KNodeLibraryEntry& entry : KNodeLibrary::Entries()) {
    SCOPED_TRACE(entry.kind.fullName);
    auto found = KindCases().find(entry.kind.fullName);
    ASSERT_NE(found, KindCases().end()) << "no drawing case for this kind";
    for (bool high : {false, true}) {
      SCOPED_TRACE(high ? "high precision" : "normal precision");
      auto graph = MakeGraph(high, 8, 4);
      auto node = found->second.build(*graph);
      EXPECT_EQ(node->TypeFullName(), entry.kind.fullName);
      graph->Execute();
      auto rt = graph->GetMainRT(node->GUID());
      ASSERT_NE(rt, nullptr);
      EXPECT_EQ(rt->Format(), high ? RenderTextureFormat::ARGBFloat : RenderTextureFormat::ARGB32);
      EXPECT_EQ(RenderTexture::Active(), nullptr);
      const auto pixels = ReadFloat(rt);
      for (auto [x, y] : {std::pair{0, 0}, {7, 3}, {4, 2}, {1, 3}, {6, 0}}) {
        const Color expected = found->second.expected((x + 0.5f) / 8, (y + 0.5f) / 4);
        EXPECT_TRUE(PixelNear(*pixels, x, y, expected, Tolerance(high)));
      }
      Engine::EndOfFrame();
    }
  }
}

}  // namespace
}  // namespace KilnTest
