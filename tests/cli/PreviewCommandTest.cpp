/*
 * Checks the "preview" command, which renders a graph's maps as a material on a mesh, mainly by
 * reading back the pictures it writes. The tests build small graph documents as JSON, run the
 * command through the fixture, and look at a few pixels or the mean of an area. Since lighting
 * changes the exact values, colours are judged by ratios and differences instead of fixed numbers.
 * Two tests also use PreviewSession directly, for what a single command run cannot show: the
 * resolution the graph ends up with, and reloading a file while the session stays open.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "KilnCli.h"
#include "PreviewSession.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"
#include "engine/gpu/RenderTexture.h"
#include "rendering/KPreviewRenderer.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;

// GUIDs of the source node, the Output and the edge between them. kSolid stands for whichever node
// feeds the Output; in two tests that is a Load Texture node.
constexpr const char* kSolid = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kOutput = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr const char* kEdge = "16fd2706-8baf-433b-82eb-8c7fada847da";

const fs::path kSource = KILN_SOURCE_DIR;

/// A Solid Color of `rgb` into an Output of `usage` (1 Albedo).
Value ColorGraph(std::array<float, 3> rgb, int usage = 1) {
  // The alpha is fixed at 1, so a caller chooses the colour alone.
  const Value color = {{"value", {{"r", rgb[0]}, {"g", rgb[1]}, {"b", rgb[2]}, {"a", 1.0}}}};
  return GraphDocument({NodeElement("KSolidColorNode", NodeJson(kSolid, {{"color", color}})),
                        NodeElement("KOutputNode", NodeJson(kOutput, {{"outputId", {{"value", "map"}}},
                                                                      {"usage", {{"value", usage}}}}))},
                       {EdgeElement(kEdge, kSolid, 0, kOutput, 0)});
}

// Counts line ends, so a last line without one would not count. The tests use it to hold the
// command to an exact number of messages.
int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

/// Mean of red, green and blue over a rectangle of the file (rows top first).
float Mean(const ImageFile& image, int x0, int y0, int x1, int y1) {
  // x1 and y1 lie outside the rectangle, which must not be empty, as the sum is divided by its
  // area. Alpha is left out, and the image needs at least three channels.
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c)
        sum += image.pixels[(static_cast<std::size_t>(y) * image.width + x) * image.channels + c];
  return static_cast<float>(sum / ((x1 - x0) * (y1 - y0) * 3));
}

class PreviewCommand : public CliTest {
 protected:
  // The options come after the fixed arguments, so a case can also add a second -o. Without one,
  // the picture is dir/p.png, and each call of a test writes to that same file.
  CliResult Preview(const fs::path& graph, std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"preview", graph.string(), "-o", (dir / "p.png").string()};
    args.insert(args.end(), options.begin(), options.end());
    return RunKiln(args);
  }
};

TEST_F(PreviewCommand, WritesAnUprightPictureOfTheMaterialOnTheMesh) {
  // "Sphere" is capitalised here and lower case in other tests; the mesh name is accepted either
  // way.
  const auto result =
      Preview(WriteGraph("red.kiln", ColorGraph({1, 0, 0})), {"--mesh", "Sphere", "--size", "96x64"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The command prints the path of the file it wrote, and nothing else.
  EXPECT_EQ(result.out, (dir / "p.png").string() + "\n");
  EXPECT_EQ(result.err, "");
  const ImageFile image = ReadImage(dir / "p.png");
  ASSERT_EQ(image.width, 96);
  ASSERT_EQ(image.height, 64);
  // Row 32 and column 48 are the middle of the 96 x 64 picture. With row * width + column that is
  // pixel 32 * 96 + 48 = 3120, times the number of channels.
  const float* centre = &image.pixels[(32 * 96 + 48) * image.channels];
  EXPECT_GT(centre[0], 3 * std::max(centre[1], centre[2]));
  const Engine::Color bg = KPreviewRenderer::kBackground;
  // The first pixel is a corner that the sphere does not cover. The background is rounded to an
  // 8-bit level first, as the file stores it.
  EXPECT_NEAR(image.pixels[0], std::round(bg.r * 255) / 255, 1.0f / 255);
  // The key light shines from the upper right: that quarter of the file is the brighter.
  EXPECT_GT(Mean(image, 48, 0, 96, 32), 1.3f * Mean(image, 0, 32, 48, 64));
}

TEST_F(PreviewCommand, LoadedPicturesAreMappedUpright) {
  // A picture red in its upper half and blue in its lower one, as the albedo of the plane seen
  // from straight above: the upper half of the preview is red.
  constexpr int kSide = 8;
  std::vector<float> pixels;
  for (int y = 0; y < kSide; ++y)  // bottom row first
    for (int x = 0; x < kSide; ++x)
      pixels.insert(pixels.end(), {y >= kSide / 2 ? 1.f : 0.f, 0, y < kSide / 2 ? 1.f : 0.f, 1});
  // The graph is written to dir as well, so its path "Resources/Textures/Halves" is found beside
  // it, with the extension left out.
  fs::create_directories(dir / "Resources/Textures");
  Engine::File::WriteAllBytes(dir / "Resources/Textures/Halves.png",
                              Engine::ImageConversion::EncodeToPNG(
                                  Engine::ImageView::Of(kSide, kSide, std::span<const float>(pixels))));
  const auto graph = WriteGraph(
      "halves.kiln",
      GraphDocument({NodeElement("KLoadTextureNode",
                                 NodeJson(kSolid, {{"filePath", {{"value", "Resources/Textures/Halves"}}}})),
                     NodeElement("KOutputNode", NodeJson(kOutput, {{"usage", {{"value", 1}}}}))},
                    {EdgeElement(kEdge, kSolid, 0, kOutput, 0)}, kSide, kSide));
  const auto result = Preview(graph, {"--size", "64", "--camera", "90,0", "--mesh", "plane"});
  ASSERT_EQ(result.status, 0) << result.err;
  const ImageFile image = ReadImage(dir / "p.png");
  // Eight rows above and eight below the middle row 32, in the middle column. An upside-down
  // mapping would swap the two colours and fail both checks.
  const float* upper = &image.pixels[(24 * 64 + 32) * image.channels];
  const float* lower = &image.pixels[(40 * 64 + 32) * image.channels];
  EXPECT_GT(upper[0], 3 * upper[2]);
  EXPECT_GT(lower[2], 3 * lower[0]);
}

TEST_F(PreviewCommand, ResourceFoldersAreSearchedBeforeTheGraphsOwn) {
  // Two pictures of the same name, red beside the graph and green in the folder named by
  // --resources. That folder takes the place of "Resources" in the stored path, so the centre
  // tells which one was loaded.
  WriteSolidPng(dir / "Resources/Textures/Pick.png", {1, 0, 0, 1});
  WriteSolidPng(dir / "mine/Textures/Pick.png", {0, 1, 0, 1});
  const auto graph = WriteGraph(
      "pick.kiln",
      GraphDocument({NodeElement("KLoadTextureNode",
                                 NodeJson(kSolid, {{"filePath", {{"value", "Resources/Textures/Pick"}}}})),
                     NodeElement("KOutputNode", NodeJson(kOutput, {{"usage", {{"value", 1}}}}))},
                    {EdgeElement(kEdge, kSolid, 0, kOutput, 0)}, 4, 4));
  const auto result =
      Preview(graph, {"--size", "32", "--camera", "90,0", "--resources", (dir / "mine").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  const ImageFile image = ReadImage(dir / "p.png");
  const float* centre = &image.pixels[(16 * 32 + 16) * image.channels];
  EXPECT_GT(centre[1], 3 * centre[0]) << "the picture of the folder named, not the graph's own";
  // A resource folder that does not exist is refused instead of being passed over.
  EXPECT_EQ(Preview(graph, {"--resources", (dir / "none").string()}).status, kUsage);
}

TEST_F(PreviewCommand, TurntableWritesFramesAroundTheMesh) {
  const auto graph = WriteGraph("red.kiln", ColorGraph({1, 0, 0}));
  const auto result = Preview(graph, {"--size", "32", "--turntable", "3", "--mesh", "cube"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The frame number goes before the extension, counted from 0: p.png with three frames becomes
  // p-0.png, p-1.png and p-2.png, and no p.png is written.
  EXPECT_EQ(result.out, (dir / "p-0.png").string() + "\n" + (dir / "p-1.png").string() + "\n" +
                            (dir / "p-2.png").string() + "\n");
  EXPECT_FALSE(fs::exists(dir / "p.png"));
  // The view of the cube changes from frame to frame, so equal files would mean that nothing
  // turned.
  EXPECT_NE(ReadFile(dir / "p-0.png"), ReadFile(dir / "p-1.png"));
}

TEST_F(PreviewCommand, TurntableIntoWebPIsOneAnimatedFile) {
  const auto graph = WriteGraph("red.kiln", ColorGraph({1, 0, 0}));
  const auto result = RunKiln({"preview", graph.string(), "-o", (dir / "turn.webp").string(), "--size", "48",
                               "--turntable", "6", "--mesh", "cube"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, (dir / "turn.webp").string() + "\n");
  // The whole folder is compared, so numbered frames or temporary files left beside the animation
  // would fail the test.
  EXPECT_EQ(FilesUnder(dir), (std::set<std::string>{"red.kiln", "turn.webp"}));
  const std::string bytes = ReadFile(dir / "turn.webp");
  ASSERT_GT(bytes.size(), 30u);
  // A WebP file starts with "RIFF", four bytes of size, then "WEBP", hence the offsets 0 and 8.
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 4), "WEBP");
  int frames = 0;
  // Each frame of an animated WebP is stored in a chunk tagged ANMF, so counting the tags counts
  // the frames. The search goes on behind the four letters just found.
  for (std::size_t at = bytes.find("ANMF"); at != std::string::npos; at = bytes.find("ANMF", at + 4))
    ++frames;
  EXPECT_EQ(frames, 6);
}

TEST_F(PreviewCommand, EnvironmentAndExposureLightTheMesh) {
  const auto graph = WriteGraph("gray.kiln", ColorGraph({0.5f, 0.5f, 0.5f}));
  // Each call overwrites the same p.png, so the mean is taken before returning. The area from 12
  // to 36 is the middle of the 48 x 48 picture, where the sphere is.
  const auto brightness = [&](std::vector<std::string> options) {
    options.insert(options.end(), {"--size", "48", "--mesh", "sphere"});
    const auto result = Preview(graph, options);
    EXPECT_EQ(result.status, 0) << result.err;
    return Mean(ReadImage(dir / "p.png"), 12, 12, 36, 36);
  };
  const float studio = brightness({}), none = brightness({"--environment", "None"}),
              brighter = brightness({"--exposure", "1"}), darker = brightness({"--exposure", "-1"});
  // The margins keep a mere rounding difference from passing as a change of light.
  EXPECT_GT(studio, none + 0.02f);
  EXPECT_GT(brighter, studio + 0.05f);
  EXPECT_LT(darker, studio - 0.05f);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--environment", "moon"}, {"--exposure", "11"}, {"--exposure", "x"}}) {
    const auto result = Preview(graph, bad);
    EXPECT_EQ(result.status, kUsage) << result.err;
  }
}

TEST_F(PreviewCommand, GraphWithoutMapsPreviewsTheNeutralMaterialWithAWarning) {
  // Usage 0 is None, so the Output carries a colour but offers no map to the material.
  const auto result = Preview(WriteGraph("none.kiln", ColorGraph({1, 0, 0}, 0)), {"--size", "32"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.err, ::testing::HasSubstr("warning: "));
  EXPECT_THAT(result.err, ::testing::HasSubstr("previewing the neutral material"));
  EXPECT_EQ(Lines(result.err), 1);
  const ImageFile image = ReadImage(dir / "p.png");
  const float* centre = &image.pixels[(16 * 32 + 16) * image.channels];
  EXPECT_NEAR(centre[0], centre[1], 1.5f / 255);  // gray, not the red the Output carries
}

TEST_F(PreviewCommand, CustomMeshFile) {
  const auto result =
      Preview(WriteGraph("red.kiln", ColorGraph({1, 0, 0})),
              {"--size", "32", "--mesh", (kSource / "tests/preview/fixtures/quad.obj").string()});
  // Any mesh option that is not a built-in name can be a file path; here it is enough that the
  // file loads and renders.
  EXPECT_EQ(result.status, 0) << result.err;
}

TEST_F(PreviewCommand, SetSeedAndResolutionChangeTheGraphAsRenderDoes) {
  const auto red = WriteGraph("red.kiln", ColorGraph({1, 0, 0}));
  // The node is addressed by its title without the space, as with render.
  const auto blue = Preview(red, {"--size", "32", "--mesh", "sphere", "--set", "SolidColor.color=0,0,1"});
  ASSERT_EQ(blue.status, 0) << blue.err;
  const ImageFile image = ReadImage(dir / "p.png");
  const float* centre = &image.pixels[(16 * 32 + 16) * image.channels];
  EXPECT_GT(centre[2], 3 * std::max(centre[0], centre[1]));

  // The fixture's height is a seeded Perlin Noise: another seed displaces the sphere elsewhere.
  const auto noisy = (kSource / "tests/cli/fixtures/options.kiln").string();
  std::vector<std::string> pictures;
  for (const char* seed : {"0", "7"}) {
    const auto result =
        Preview(noisy, {"--size", "48", "--mesh", "sphere", "--seed", seed, "--resolution", "64"});
    ASSERT_EQ(result.status, 0) << result.err;
    pictures.push_back(ReadFile(dir / "p.png"));
  }
  // The two runs differ in nothing but the seed, so different files prove that it reached the
  // noise.
  EXPECT_NE(pictures[0], pictures[1]);

  // --resolution sets the size of the graph's maps, not that of the picture, so the result is read
  // from the session's graph instead of from a file.
  PreviewOptions options;
  options.resolution = Engine::Vector2Int(32, 16);
  PreviewSession session(options);
  EXPECT_EQ(session.Load(noisy), "");
  EXPECT_EQ(session.Graph()->BaseResolution(), Engine::Vector2Int(32, 16));

  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--set", "Nothing.color=1,0,0"},
                                              {"--set", "SolidColor.color=red"},
                                              {"--set", "SolidColor"},
                                              {"--seed", "x"},
                                              {"--resolution", "0"}}) {
    SCOPED_TRACE(::testing::PrintToString(bad));
    // The previews above left a p.png, which would break the check that a refused run writes none.
    fs::remove(dir / "p.png");
    const auto result = Preview(red, bad);
    EXPECT_EQ(result.status, kUsage) << result.err;
    EXPECT_EQ(Lines(result.err), 1) << result.err;
    EXPECT_FALSE(fs::exists(dir / "p.png"));
  }
}

TEST_F(PreviewCommand, AnObjWithoutTextureCoordinatesAndNormalsIsPreviewedWithWarnings) {
  const auto result =
      Preview(WriteGraph("red.kiln", ColorGraph({1, 0, 0})),
              {"--size", "32", "--mesh", (kSource / "tests/preview/fixtures/bare-cube.obj").string()});
  ASSERT_EQ(result.status, 0) << result.err;
  // Two warnings are allowed for, and the centre must still come out red, so the mesh is drawn in
  // spite of what the file lacks.
  EXPECT_EQ(Lines(result.err), 2) << result.err;
  EXPECT_THAT(result.err, ::testing::StartsWith("warning: the mesh file '"));
  const ImageFile image = ReadImage(dir / "p.png");
  const float* centre = &image.pixels[(16 * 32 + 16) * image.channels];
  EXPECT_GT(centre[0], 3 * std::max(centre[1], centre[2]));
}

TEST_F(PreviewCommand, BadValuesAreUsageErrors) {
  const auto graph = WriteGraph("red.kiln", ColorGraph({1, 0, 0}));
  // Several cases lie just past a limit, such as 91 degrees for the camera, 65 for the
  // tessellation and -0.1 for the displacement. Others are not finite or not numbers, and the last
  // ends the command line with an option that lacks its value.
  const std::vector<std::vector<std::string>> cases = {
      {"--size", "0x5"},        {"--size", "5000x10"},     {"--size", "big"},
      {"--camera", "91,0"},     {"--camera", "10"},        {"--camera", "a,b"},
      {"--camera", "10,inf"},   {"--distance", "0"},       {"--distance", "-1"},
      {"--distance", "nan"},    {"--light-angle", "x"},    {"--tessellation", "0"},
      {"--tessellation", "65"}, {"--displacement", "1.5"}, {"--displacement", "-0.1"},
      {"--turntable", "0"},     {"-o", "picture.jpg"},     {"--mesh"},
  };
  for (const auto& options : cases) {
    SCOPED_TRACE(::testing::PrintToString(options));
    const auto result = Preview(graph, options);
    EXPECT_EQ(result.status, kUsage) << result.err;
    EXPECT_THAT(result.err, ::testing::StartsWith("error: "));
    EXPECT_FALSE(fs::exists(dir / "p.png"));
  }
}

TEST_F(PreviewCommand, BrokenMeshesAndGraphsFailWithOneErrorLine) {
  const auto good = WriteGraph("red.kiln", ColorGraph({1, 0, 0}));
  const fs::path fixtures = kSource / "tests/cli/fixtures";
  // says is a part of the message to look for, and lines the number of messages; a case that
  // leaves lines out gets 1.
  const struct {
    fs::path graph;
    std::vector<std::string> options;
    const char* says;
    int lines = 1;
  } cases[] = {
      {good, {"--mesh", (dir / "missing.obj").string()}, "there is no such file"},
      {good,
       {"--mesh", (kSource / "tests/preview/fixtures/truncated.gltf").string()},
       "Cannot read the mesh file"},
      {good, {"--mesh", (kSource / "tests/preview/fixtures/empty.obj").string()}, "holds no triangles"},
      {dir / "missing.kiln", {}, "missing.kiln"},
      {fixtures / "not-json.kiln", {}, "not-json.kiln"},
      {fixtures / "truncated.kiln", {}, "truncated.kiln"},
      {fixtures / "loop.kiln", {}, "connection loop"},
      // One line for the element the load drops, naming it, and why the command stops.
      {fixtures / "unknown-type.kiln",
       {},
       "node 0f8fad5b-d9cb-469f-a165-70867728950e (Quorvel.Kiln.KNoSuchNode): Cannot deserialize the item, "
       "object type not found. Not previewing the graph without it."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.graph.string() + " " + ::testing::PrintToString(c.options));
    const auto result = Preview(c.graph, c.options);
    // The command line is well formed in these cases, so the status is kFailure and not kUsage.
    EXPECT_EQ(result.status, kFailure);
    EXPECT_THAT(result.err, ::testing::StartsWith("error: "));
    EXPECT_THAT(result.err, ::testing::HasSubstr(c.says));
    EXPECT_EQ(Lines(result.err), c.lines) << result.err;
    EXPECT_FALSE(fs::exists(dir / "p.png"));
  }
}

TEST_F(PreviewCommand, ReloadKeepsTheLastGoodGraphWhenASaveIsBroken) {
  PreviewOptions options;
  options.mesh = "sphere";
  PreviewSession session(options);
  const fs::path file = WriteGraph("live.kiln", ColorGraph({1, 0, 0}));
  // One target serves for each render of the session, so the pixels read back belong to the latest
  // one.
  auto target = std::make_shared<Engine::RenderTexture>(32, 32, 0, Engine::RenderTextureFormat::ARGB32);
  // Renders the session's current graph anew and reads the middle pixel: (16 * 32 + 16) * 4 = 2112
  // is its first byte, with four bytes to a pixel.
  auto centre = [&] {
    session.Render(target, {32, 32});
    const auto pixels = ReadPixels8(target);
    const std::size_t i = (16 * 32 + 16) * 4;
    return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
  };
  EXPECT_EQ(session.Load(file), "");
  const auto red = centre();
  EXPECT_GT(red[0], 3 * red[2]);

  // The text breaks off in the middle of an object, like a file caught halfway through a save.
  WriteFile(file, R"({"graphDataSerialized": {"typeInfo")");
  EXPECT_THROW(session.Load(file), std::exception);
  // An exact match is fair here: the same graph is rendered again with the same view, so any
  // difference would mean that the failed load changed the session.
  EXPECT_EQ(centre(), red);

  // The session must also recover: a whole file loaded after the broken one replaces the red
  // graph.
  WriteFile(file, ColorGraph({0, 0, 1}).dump());
  session.Load(file);
  const auto blue = centre();
  EXPECT_GT(blue[2], 3 * blue[0]);
  Engine::Object::DestroyImmediate(target);
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
