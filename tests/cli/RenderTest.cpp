/*
 * Renders graphs through the command and reads the files back to check sample type, channels, size
 * and colour. Two of the tests use one flat colour picked so that rounding to 8 bits shows, which
 * lets a comparison tell a float texture from an 8-bit one. The helper sends every run to the same
 * folder, so a later case may overwrite an earlier one's file. The last test turns to the graphs
 * in the examples folder, validating them together and then rendering two of them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "CliTestSupport.h"
#include "KilnCli.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;
using Rgba = std::array<float, 4>;

constexpr const char* kSolid = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kOutput = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr const char* kEdge = "16fd2706-8baf-433b-82eb-8c7fada847da";

// Each channel lies well inside an 8-bit step, so a float texture and an 8-bit one give values
// that differ by more than a half float's error.
constexpr Rgba kColor = {0.32f, 0.72f, 0.12f, 0.6f};
// kColor times 255 is 81.6, 183.6, 30.6 and 153. The first three move by 0.4 of a step, about
// 0.0016, when rounded; alpha is a whole step already and is the same in both constants.
constexpr Rgba kColor8 = {82 / 255.f, 184 / 255.f, 31 / 255.f, 153 / 255.f};

// The Output's id also names the file, so this graph gives color.png, color.exr and so on.
Value SolidToOutput(int width, int height, bool highPrecision) {
  const Value color = {{"value", {{"r", kColor[0]}, {"g", kColor[1]}, {"b", kColor[2]}, {"a", kColor[3]}}}};
  return GraphDocument({NodeElement("KSolidColorNode", NodeJson(kSolid, {{"color", color}})),
                        NodeElement("KOutputNode", NodeJson(kOutput, {{"outputId", {{"value", "color"}}}}))},
                       {EdgeElement(kEdge, kSolid, 0, kOutput, 0)}, width, height, highPrecision);
}

class RenderTest : public CliTest {
 protected:
  CliResult Render(const fs::path& graph, std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"render", graph.string(), "-o", (dir / "out").string()};
    args.insert(args.end(), options.begin(), options.end());
    return RunKiln(args);
  }
};

TEST_F(RenderTest, EachFormatHoldsTheOutputAtTheTexturesPrecision) {
  struct Case {
    const char* format;
    bool highPrecision;
    int channels;
    const char* sampleType;
    Rgba expected;
    float tolerance;
  };
  // An exr keeps the rounding of an 8-bit texture visible, so the low case expects kColor8 and the
  // high one kColor. Half floats between 0.5 and 1 are 1/2048 apart, so storing one costs at most
  // 0.00025. The tolerance of 3e-4 covers that and stays far below the 0.0016 between the two
  // constants.
  const Case cases[] = {
      {"png", false, 4, "uint8", kColor8, 0.5f / 255},
      {"png", true, 4, "uint8", kColor8, 0.5f / 255},
      {"tga", false, 4, "uint8", kColor8, 0.5f / 255},
      // Flat colour survives JPEG's transform up to rounding; alpha does not survive at all.
      {"jpg", false, 3, "uint8", kColor8, 3.f / 255},
      {"exr", false, 4, "half", kColor8, 3e-4f},
      {"exr", true, 4, "half", kColor, 3e-4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + (c.highPrecision ? " high" : " low"));
    // The stored precision is the opposite one, so the flag has to win.
    const auto graph = WriteGraph("color.kiln", SolidToOutput(12, 6, !c.highPrecision));
    const auto result =
        Render(graph, {"--format", c.format, c.highPrecision ? "--high-precision" : "--low-precision"});
    ASSERT_EQ(result.status, kSuccess) << result.err;
    const fs::path file = dir / "out" / (std::string("color.") + c.format);
    EXPECT_EQ(result.out, file.string() + "\n");
    const ImageFile image = ReadImage(file);
    EXPECT_EQ(image.width, 12);
    EXPECT_EQ(image.height, 6);
    EXPECT_EQ(image.channels, c.channels);
    EXPECT_EQ(image.format, c.sampleType);
    EXPECT_LE(image.MaxDifference(c.expected), c.tolerance);
  }
}

TEST_F(RenderTest, ResolutionOverridesTheStoredSizeWithinTheTextureLimits) {
  const auto graph = WriteGraph("color.kiln", SolidToOutput(8, 8, false));
  struct Case {
    std::vector<std::string> options;
    int width, height;
  };
  // One number means a square. 40x24 and 4096x3 have unequal sides, so a swap of width and height
  // would be noticed.
  const Case cases[] = {
      {{}, 8, 8},
      {{"--resolution", "40x24"}, 40, 24},
      {{"--resolution", "16"}, 16, 16},
      {{"--resolution", "4096x3"}, 4096, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const auto result = Render(graph, c.options);
    ASSERT_EQ(result.status, kSuccess) << result.err;
    const ImageFile image = ReadImage(dir / "out/color.png");
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    // A flat colour is the same at any size, so only the dimensions may change between cases.
    EXPECT_LE(image.MaxDifference(kColor8), 0.5f / 255);
  }
}

// A stored path is looked for in the roots the command line names, in their order, then in the
// folder "Resources" beside the graph.
TEST_F(RenderTest, ResourceFoldersAreSearchedBeforeTheGraphsOwn) {
  // One stored path leads to three files, each with its own colour, so the colour read back tells
  // which folder won.
  WriteSolidPng(dir / "Resources/Textures/Pick.png", {1, 0, 0, 1});
  WriteSolidPng(dir / "first/Textures/Pick.png", {0, 1, 0, 1});
  WriteSolidPng(dir / "second/Textures/Pick.png", {0, 0, 1, 1});
  const auto graph = WriteGraph(
      "pick.kiln",
      GraphDocument({NodeElement("KLoadTextureNode",
                                 NodeJson(kSolid, {{"filePath", {{"value", "Resources/Textures/Pick"}}}})),
                     NodeElement("KOutputNode", NodeJson(kOutput, {{"outputId", {{"value", "pick"}}}}))},
                    {EdgeElement(kEdge, kSolid, 0, kOutput, 0)}, 4, 4));

  struct Case {
    std::vector<std::string> options;
    Rgba expected;
  };
  // The second row shows that a single named folder beats the graph's own; the third, that the
  // first of two named folders wins.
  const Case cases[] = {
      {{}, {1, 0, 0, 1}},
      {{"--resources", (dir / "second").string()}, {0, 0, 1, 1}},
      {{"--resources", (dir / "first").string(), "--resources", (dir / "second").string()}, {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const auto result = Render(graph, c.options);
    ASSERT_EQ(result.status, kSuccess) << result.err;
    EXPECT_LE(ReadImage(dir / "out/pick.png").MaxDifference(c.expected), 0.5f / 255);
  }
}

TEST_F(RenderTest, ExamplesValidateAndRenderEveryOutputInNodeOrder) {
  const fs::path examples = fs::path(KILN_SOURCE_DIR) / "examples";
  std::vector<std::string> graphs;
  for (const auto& entry : fs::directory_iterator(examples))
    if (entry.path().extension() == ".kiln") graphs.push_back(entry.path().string());
  // directory_iterator promises no order; sorting gives the same command line on every machine.
  std::ranges::sort(graphs);
  ASSERT_GE(graphs.size(), 4u);

  std::vector<std::string> validate = {"validate"};
  validate.insert(validate.end(), graphs.begin(), graphs.end());
  const auto valid = RunKiln(validate);
  EXPECT_EQ(valid.status, kSuccess) << valid.out << valid.err;

  const fs::path out = dir / "out";
  const auto two = RunKiln({"render", (examples / "two-outputs.kiln").string(), "-o", out.string()});
  ASSERT_EQ(two.status, kSuccess) << two.err;
  EXPECT_EQ(two.out, (out / "albedo.png").string() + "\n" + (out / "corners-inverted.png").string() + "\n");
  // The picture beside the examples, stretched to the graph's size, and its inverse.
  const ImageFile corners = ReadImage(examples / "Resources/Textures/Corners.png");
  const ImageFile albedo = ReadImage(out / "albedo.png");
  const ImageFile inverted = ReadImage(out / "corners-inverted.png");
  ASSERT_EQ(albedo.width, 256);
  // The loop over both images below uses one index, so they must have equally many samples.
  ASSERT_EQ(inverted.pixels.size(), albedo.pixels.size());
  // Starts at the channel's offset and steps a whole pixel at a time, so it reads that channel
  // alone.
  auto mean = [](const ImageFile& image, int channel) {
    double sum = 0;
    for (std::size_t i = channel; i < image.pixels.size(); i += image.channels) sum += image.pixels[i];
    return sum / (image.pixels.size() / image.channels);
  };
  // The albedo is a stretched copy, so its pixels cannot be paired with the original's. The mean
  // of a channel hardly changes with size, and two steps are left for filtering and rounding.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean(albedo, c), mean(corners, c), 2.0 / 255) << c;
  // Every fourth sample is alpha, which Invert passes on unchanged; the others become 1 - v. Both
  // files are rounded separately by up to half a step, hence the limit of one step.
  float worst = 0;
  for (std::size_t i = 0; i < albedo.pixels.size(); ++i)
    worst = std::max(worst,
                     std::abs(inverted.pixels[i] - (i % 4 == 3 ? albedo.pixels[i] : 1 - albedo.pixels[i])));
  EXPECT_LE(worst, 1.f / 255);

  const auto worked = RunKiln({"render", (examples / "worked-example.kiln").string(), "-o", out.string()});
  ASSERT_EQ(worked.status, kSuccess) << worked.err;
  const ImageFile image = ReadImage(out / "worked-example.png");
  EXPECT_EQ(image.width, 512);
  EXPECT_EQ(image.height, 512);
  // White, inverted.
  EXPECT_LE(image.MaxDifference({0, 0, 0, 1}), 0.5f / 255);
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
