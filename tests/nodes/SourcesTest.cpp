/*
 * Checks the two nodes that bring pictures into a graph without an input: a solid colour, and a
 * texture given directly or loaded by path. Each test builds a small graph, executes it and,
 * except for the ownership test, compares the pixels read back. Pattern64x32 supplies a texture
 * whose colours tell where each pixel was read. TextureRoot supplies image files on disk and
 * registers their directory with the global Resources, so it has to be alive while a graph loads
 * by path.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "engine/ImageCodecs.h"
#include "engine/Log.h"
#include "nodes/sources/KLoadTextureNode.h"
#include "nodes/sources/KSolidColorNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::Texture2D;
using Engine::TextureFormat;

TEST(SolidColorTest, ANewNodeIsOpaqueWhiteAndASetColourReplacesTheParameter) {
  auto graph = MakeGraph(true, 4, 4);
  auto node = Add<KSolidColorNode>(*graph);
  graph->Execute();
  auto pixels = ReadBack(graph->GetMainRT(node->GUID()));
  for (const Color& p : pixels->GetPixels()) ASSERT_EQ(p, Color::White());

  node->SetColor(KColorParameter(Color(0.5f, 0.25f, 0.125f, 0.0f)));
  node->Color().value.g = 3.0f;  // the node's own object now, and high precision keeps it
  graph->Execute();
  pixels = ReadBack(graph->GetMainRT(node->GUID()));
  // Exact comparison works because these values have exact float forms. Green stays at 3 since a
  // float target does not clamp, and the zero alpha does not darken the colour.
  EXPECT_EQ(pixels->GetPixel(3, 0), Color(0.5f, 3.0f, 0.125f, 0.0f));
}

/// A point-sampled texture whose pixel (x, y) is (x / 64, y / 32, 0.5, 0.25).
std::shared_ptr<Texture2D> Pattern64x32() {
  auto texture = std::make_shared<Texture2D>(64, 32, TextureFormat::RGBAFloat, false, true);
  std::vector<Color> colors;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) colors.emplace_back(x / 64.0f, y / 32.0f, 0.5f, 0.25f);
  // Apply comes last so that the pixels and the filter mode are both set by the time the texture
  // is drawn.
  texture->SetPixels(colors);
  texture->SetFilterMode(Engine::FilterMode::Point);
  texture->Apply();
  return texture;
}

/// A resource root holding Textures/Stone.png, 2 x 2: bottom row red and green, top row blue and
/// half-transparent white; and Textures/Broken.png, which is no image.
class TextureRoot {
 public:
  TextureRoot() {
    std::filesystem::create_directories(dir_ / "Textures");
    // Four bytes per pixel, with the bottom row first. Four different colours make a flipped or
    // mirrored load visible.
    const std::vector<std::uint8_t> rgba = {255, 0, 0,   255, 0,   255, 0,   255,
                                            0,   0, 255, 255, 255, 255, 255, 128};
    Engine::File::WriteAllBytes(dir_ / "Textures/Stone.png",
                                Engine::ImageConversion::EncodeToPNG(Engine::ImageView::Of(2, 2, rgba)));
    Engine::File::WriteAllText(dir_ / "Textures/Broken.png", "not a picture");
    Engine::Resources::AddRoot(dir_.Path());
  }
  // This body runs before dir_ is destroyed, so the loaded resources and the root are dropped
  // while the directory still exists. Clearing them also keeps this root out of later tests, since
  // Resources is shared by the whole process.
  ~TextureRoot() {
    Engine::Resources::UnloadAll();
    Engine::Resources::ClearRoots();
  }

 private:
  TempDir dir_;
};

TEST(LoadTextureTest, AResourcePathLoadsTheImageUpright) {
  // Declared before the graph so that it is destroyed after it.
  TextureRoot root;
  auto graph = MakeGraph(false, 8, 8);
  auto node = Add<KLoadTextureNode>(*graph);
  // The files are in a temporary directory, so this path cannot be opened as it stands. Only the
  // part after Resources/ matters, and the extension may be present, as here, or absent.
  node->SetPath("C:/Game/Assets/Resources/Textures/Stone.png");
  graph->Execute();
  const auto pixels = ReadBack(graph->GetMainRT(node->GUID()));
  // Sampled bilinearly, these pixels are more than three quarters their own texel.
  EXPECT_TRUE(PixelNear(*pixels, 2, 2, Color(1, 0, 0, 1), 0.25f));
  // Pixel 5 of 8 falls at 5.5 / 8 * 2 = 1.375 texels, 0.125 from the centre of texel 1. It weighs
  // 0.875 on each axis, 0.766 in all, leaving 0.234 for the neighbours, just under the tolerance
  // of 0.25.
  EXPECT_TRUE(PixelNear(*pixels, 5, 2, Color(0, 1, 0, 1), 0.25f));
  EXPECT_TRUE(PixelNear(*pixels, 2, 5, Color(0, 0, 1, 1), 0.25f));
  EXPECT_TRUE(PixelNear(*pixels, 5, 5, Color(1, 1, 1, 128 / 255.0f), 0.25f));
}

TEST(LoadTextureTest, ACustomTextureIsStretchedOverTheWholeTargetWithItsAlpha) {
  TextureRoot root;
  auto graph = MakeGraph(true, 512, 512);
  auto node = Add<KLoadTextureNode>(*graph);
  node->SetCustomTexture(Pattern64x32());
  node->FilePath().value = "Resources/Textures/Stone";  // the custom texture wins
  graph->Execute();
  auto rt = graph->GetMainRT(node->GUID());
  ASSERT_EQ(rt->Width(), 512);
  ASSERT_EQ(rt->Height(), 512);
  const auto pixels = ReadBack(rt);
  // Each texel covers 8 columns and 16 rows, hence the integer divisions. (7, 15) is the last
  // pixel of texel (0, 0) and (8, 16) the first of texel (1, 1), so a shift of one pixel would be
  // caught.
  for (auto [x, y] : {std::pair{0, 0}, {511, 511}, {7, 15}, {8, 16}, {300, 100}, {511, 0}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_TRUE(PixelNear(*pixels, x, y, Color((x / 8) / 64.0f, (y / 16) / 32.0f, 0.5f, 0.25f), 1e-6f));
  }
}

TEST(LoadTextureTest, WithoutAUsableSourceTheOutputIsBlack) {
  auto destroyed = Pattern64x32();
  // The pointer stays non-null after this, so the node has to notice the destroyed state and not
  // just a null texture.
  Engine::Object::DestroyImmediate(destroyed);
  struct Case {
    const char* name;
    // Optional, so that an absent path and an empty one are separate cases.
    std::optional<std::string> path;
    std::shared_ptr<Engine::Texture> custom;
  };
  const Case cases[] = {
      {"absent path", std::nullopt, nullptr},
      {"empty path", "", nullptr},
      {"path outside Resources/", "Assets/Textures/Stone.png", nullptr},
      {"resource that does not exist", "Resources/Textures/NoSuchTexture", nullptr},
      {"resource that is no image", "Resources/Textures/Broken", nullptr},
      {"path that leaves the root", "Resources/../Textures/Stone", nullptr},
      {"destroyed custom texture", std::nullopt, destroyed},
  };
  TextureRoot root;
  Engine::LogCapture log;  // the broken file logs an error
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto graph = MakeGraph(false, 8, 8);
    auto node = Add<KLoadTextureNode>(*graph);
    node->SetCustomTexture(Pattern64x32());
    graph->Execute();  // something that is not black first
    node->SetCustomTexture(c.custom);
    node->FilePath().value = c.path;
    graph->Execute();
    const auto pixels = ReadBack(graph->GetMainRT(node->GUID()));
    // Black here includes zero alpha. The pattern drawn before has blue 0.5 and alpha 0.25
    // everywhere, so any pixel left over from it fails.
    for (const Color& p : pixels->GetPixels()) ASSERT_EQ(p, Color(0, 0, 0, 0));
    Engine::EndOfFrame();
  }
}

TEST(LoadTextureTest, RemovingTheNodeLeavesTheUsersTextureAlive) {
  auto graph = MakeGraph(false, 4, 4);
  auto node = Add<KLoadTextureNode>(*graph);
  auto texture = Pattern64x32();
  node->SetCustomTexture(texture);
  graph->Execute();
  graph->GraphData()->RemoveNodes({node->GUID()});
  // Ending the frame first means a destruction put off until then would also be seen. The test's
  // own pointer keeps the object valid to ask.
  Engine::EndOfFrame();
  EXPECT_FALSE(texture->IsDestroyed());
}

}  // namespace
}  // namespace KilnTest
