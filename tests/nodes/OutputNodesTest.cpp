/*
 * Runs small graphs that end in an output node and checks what leaves them: image files written by
 * KOutputNode, and render-texture assets filled by KOutputToRTNode. The output node is added to
 * the graph before its source, so correct pixels depend on the input being pulled along the edge.
 * Saving reads the texture left by an earlier Execute(), so a graph that has not run, or has been
 * cleaned up, has nothing to save. Failure cases also check that no file is left behind.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "engine/Log.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/outputs/KOutputToRTNode.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::RenderTexture;

// Compared with the captured log lines as a whole, so it has to equal the node's message to the
// letter.
constexpr const char* kNotExecuted = "Failed to save output to file. The node has not been executed.";

/// Solid Color into Output.
struct OutputGraph {
  std::shared_ptr<KGraph> graph;
  std::shared_ptr<KSolidColorNode> source;
  std::shared_ptr<KOutputNode> output;

  OutputGraph(bool high, Color color, int width = 8, int height = 4) : graph(MakeGraph(high, width, height)) {
    output = Add<KOutputNode>(*graph);
    source = SolidColor(*graph, color);
    Link(*graph, *source, *source->outputSlot, *output, *output->inputSlot);
  }
  // Gives false when the output has no texture; an unsupported extension or an unusable folder is
  // reported as an error instead, as the tests below show.
  bool Save(const std::filesystem::path& base, KImageExtension ext) const {
    return output->SaveToImage(KGraphContext::Create(*graph), base, ext);
  }
};

TEST(OutputTest, SaveToImageWritesEachFormatFromTheOutputsTexture) {
  // Red is finer than 8 bits and green is above 1, so only a float readback into EXR keeps them.
  const Color color(0.123456f, 2.5f, 0.75f, 0.8f);
  // The colour as 8 bits hold it: 0.123456 * 255 = 31.48 becomes 31, 0.75 * 255 = 191.25 becomes
  // 191, and 0.8 * 255 is 204. Green is cut from 2.5 to 1.
  const float red8 = 31 / 255.0f, blue8 = 191 / 255.0f, alpha8 = 204 / 255.0f;
  struct Case {
    KImageExtension ext;
    const char* extension;
    int channels;
    float tolerance;
  };
  const Case cases[] = {
      {KImageExtension::PNG, "png", 4, 1e-4f},
      {KImageExtension::JPG, "jpg", 3, 0.02f},
      {KImageExtension::EXR, "exr", 4, 1e-3f},
      {KImageExtension::TGA, "tga", 4, 1e-4f},
  };
  for (bool high : {false, true}) {
    OutputGraph g(high, color);
    g.graph->Execute();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.extension) + (high ? " high" : " normal"));
      // A new folder for each case lets the listing below prove that the save wrote exactly one
      // file.
      TempDir dir;
      // The copy read back is only encoded: it never reaches the GPU and is gone with the save.
      const int texturesBefore = Engine::Texture::LiveGpuTextureCount();
      ASSERT_TRUE(g.Save(dir / "out", c.ext));
      EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), texturesBefore);
      EXPECT_EQ(Engine::PendingDestroyCount(), 0u);
      EXPECT_EQ(dir.Entries(), std::vector<std::string>{std::string("out.") + c.extension});
      const FileImage image = ReadFile(dir / (std::string("out.") + c.extension));
      EXPECT_EQ(image.header.width, 8);
      EXPECT_EQ(image.header.height, 4);
      ASSERT_EQ(image.header.nchannels, c.channels);
      // Both halves are needed: a normal graph has already rounded its texture to 8 bits before
      // the EXR is written, and the other formats round a float texture when saving.
      const bool keepsFloat = high && c.ext == KImageExtension::EXR;
      if (c.ext == KImageExtension::EXR) {
        EXPECT_EQ(image.header.format, OIIO::TypeDesc::HALF);
        EXPECT_EQ(image.header.get_string_attribute("compression"), "none");
      }
      const float expected[4] = {keepsFloat ? color.r : red8, keepsFloat ? 2.5f : 1.0f,
                                 keepsFloat ? 0.75f : blue8, keepsFloat ? 0.8f : alpha8};
      // Stops at the file's own channel count, since JPG has no alpha to compare. The picture is
      // one flat colour, so a single pixel stands for all of it.
      for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_NEAR(image.At(5, 2, ch), expected[ch], c.tolerance) << ch;
    }
  }
}

TEST(OutputTest, SavedImagesAreUprightAndReplaceAnExistingFile) {
  auto graph = MakeGraph(false, 4, 4);
  auto output = Add<KOutputNode>(*graph);
  auto load = Add<KLoadTextureNode>(*graph);
  auto quadrants = std::make_shared<Engine::Texture2D>(2, 2, Engine::TextureFormat::RGBA32, false, true);
  // Bottom row red, green; top row blue, white.
  quadrants->SetPixels(
      std::vector<Color>{Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color::White()});
  // Without blending, each texel fills a 2 x 2 block of the 4 x 4 output, so the corners can be
  // compared exactly.
  quadrants->SetFilterMode(Engine::FilterMode::Point);
  quadrants->Apply();
  load->SetCustomTexture(quadrants);
  Link(*graph, *load, *load->outputSlot, *output, *output->inputSlot);
  graph->Execute();

  TempDir dir;
  // Occupies the target name with bytes that do not decode as an image, so the read below succeeds
  // only if the save replaced them.
  Engine::File::WriteAllText(dir / "out.png", "not a picture");
  EXPECT_TRUE(output->SaveToImage(KGraphContext::Create(*graph), dir / "out", KImageExtension::PNG));
  const FileImage image = ReadFile(dir / "out.png");
  // The file's first row is the top of the picture.
  EXPECT_EQ(image.At(0, 0, 2), 1.0f);
  // Red must be 0 as well, because white also has full blue and full green; this tells the blue
  // top-left and green bottom-right corners from the white one.
  EXPECT_EQ(image.At(0, 0, 0), 0.0f);
  EXPECT_EQ(image.At(3, 3, 1), 1.0f);
  EXPECT_EQ(image.At(3, 3, 0), 0.0f);
}

TEST(OutputTest, SavingWithoutAPooledTextureLogsAndWritesNothing) {
  OutputGraph g(false, Color::White());
  TempDir dir;
  Engine::LogCapture log;
  EXPECT_FALSE(g.Save(dir / "never", KImageExtension::PNG));
  g.graph->Execute();
  // The second way to have no texture: the graph did run, but its textures were released before
  // the save.
  g.graph->CleanUp();
  EXPECT_FALSE(g.Save(dir / "cleaned", KImageExtension::PNG));
  EXPECT_EQ(log.Infos(), (std::vector<std::string>{kNotExecuted, kNotExecuted}));
  EXPECT_TRUE(log.Errors().empty());
  EXPECT_TRUE(dir.Entries().empty());
  Engine::EndOfFrame();
}

TEST(OutputTest, AnUnknownExtensionOrAMissingFolderFailsAndLeavesNoFile) {
  OutputGraph g(true, Color::White());
  g.graph->Execute();
  TempDir dir;
  // The cast makes a value that matches no supported format.
  EXPECT_EQ(ErrorOf([&] { (void)g.Save(dir / "out", static_cast<KImageExtension>(7)); }),
            "File extension not supported");
  const std::string missing = ErrorOf([&] { (void)g.Save(dir / "missing" / "out", KImageExtension::PNG); });
  EXPECT_NE(missing.find("missing"), std::string::npos) << missing;
  EXPECT_TRUE(dir.Entries().empty());
  // A failed save must not leave a render texture bound, or later drawing could land in it.
  EXPECT_EQ(RenderTexture::Active(), nullptr);
  Engine::EndOfFrame();
}

TEST(OutputTest, GetOutputResolutionFollowsTheBaseResolution) {
  OutputGraph g(false, Color::White(), 512, 512);
  g.graph->Execute();
  // Keeping this pointer lets the test ask the old texture at the end whether it was destroyed.
  const auto before = g.graph->GetMainRT(g.output->GUID());
  g.graph->SetBaseResolution({1024, 1024});
  // The new size must be reported without another Execute(), and the node must by then have a
  // different texture.
  EXPECT_EQ(g.output->GetOutputResolution(KGraphContext::Create(*g.graph)), Engine::Vector2Int(1024, 1024));
  EXPECT_NE(g.graph->GetMainRT(g.output->GUID()), before);
  Engine::EndOfFrame();
  EXPECT_TRUE(before->IsDestroyed());
}

/// Output To RT fed by a Solid Color that comes after it in the node list, so that the order of
/// the runs tells whether Output To RT pulled its input.
struct OutputToRTGraph {
  // Members are initialised in the order of declaration: the graph has to exist before nodes are
  // added, and the output has to enter the node list ahead of its source.
  std::shared_ptr<KGraph> graph = MakeGraph(true, 8, 4);
  std::shared_ptr<KOutputToRTNode> node = Add<KOutputToRTNode>(*graph);
  std::shared_ptr<KSolidColorNode> source = SolidColor(*graph);

  OutputToRTGraph() { Link(*graph, *source, *source->outputSlot, *node, *node->inputSlot); }

  /// The classes in the order in which they finished running.
  std::vector<std::string> Execute() {
    std::vector<std::string> finished;
    auto observer = KAbstractTextureNode::ExecutionObservers::Make(
        [&](KAbstractTextureNode& n, const KExecutionMetadata&) { finished.emplace_back(n.ClassName()); });
    // The observer list is static and so shared by all graphs, and the lambda refers to a local
    // vector. It must be removed before returning, or a later run would write into a dead vector.
    KAbstractTextureNode::OnAfterExecuting().Add(observer);
    graph->Execute();
    KAbstractTextureNode::OnAfterExecuting().Remove(observer);
    return finished;
  }
};

TEST(OutputToRTTest, DrawsItsInputIntoTheAssetAndCopiesTheAssetIntoItsOutput) {
  // Declared before the graph so that it is destroyed after it; its destructor unloads the
  // resources the graph uses.
  ResourceRoot resources;
  OutputToRTGraph g;
  g.node->SetPath((resources.Dir() / "Resources/Targets/float.rtasset").string());
  EXPECT_EQ(g.node->FilePath().value, std::optional<std::string>("Resources/Targets/float"));
  // The source finishes first although it is second in the node list, which shows that the output
  // pulled it.
  EXPECT_EQ(g.Execute(), (std::vector<std::string>{"KSolidColorNode", "KOutputToRTNode"}));
  auto asset = Engine::Resources::Load<RenderTexture>("Targets/float");
  ASSERT_NE(asset, nullptr);
  const auto inAsset = ReadBack(asset);
  // Exact equality works because both the graph and this asset store floats, so nothing is rounded
  // to 8 bits.
  for (const Color& p : inAsset->GetPixels()) ASSERT_EQ(p, kColor);
  auto output = g.graph->GetMainRT(g.node->GUID());
  // The output must be a texture of its own; the clean-up below releases the graph's textures, and
  // the asset must survive that.
  ASSERT_NE(output, asset);
  const auto inOutput = ReadBack(output);
  for (const Color& p : inOutput->GetPixels()) ASSERT_EQ(p, kColor);

  // What was drawn stays in the asset after the graph lets go of its textures.
  g.graph->CleanUp();
  Engine::EndOfFrame();
  EXPECT_EQ(ReadBack(asset)->GetPixel(3, 3), kColor);
}

TEST(OutputToRTTest, WithoutASuitableAssetTheOutputIsBlackAndTheInputIsNotPulled) {
  ResourceRoot resources;
  struct Case {
    const char* name;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"absent", std::nullopt},
      {"empty", ""},
      {"not under Resources/", "Targets/live"},
      {"plain asset", "Resources/Targets/plain"},
      {"no such asset", "Resources/Targets/none"},
      {"leaves the root", "Resources/../Targets/live"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputToRTGraph g;
    // The field is written directly instead of through SetPath, so each path reaches the node
    // exactly as the table spells it.
    g.node->FilePath().value = "Resources/Targets/live";
    g.Execute();  // something that is not black first
    g.node->FilePath().value = c.path;
    Engine::LogCapture log;  // a plain asset is refused with an error line
    // The reverse of the pulled order: the output finishes without asking for its input, and the
    // source runs later, on its own turn in the list.
    EXPECT_EQ(g.Execute(), (std::vector<std::string>{"KOutputToRTNode", "KSolidColorNode"}));
    const auto pixels = ReadBack(g.graph->GetMainRT(g.node->GUID()));
    // Alpha is 0 too, so the earlier picture must have been cleared completely rather than covered
    // with opaque black.
    for (const Color& p : pixels->GetPixels()) ASSERT_EQ(p, Color(0, 0, 0, 0));
    Engine::EndOfFrame();
  }
}

}  // namespace
}  // namespace KilnTest
