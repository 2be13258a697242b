/*
 * Runs `kiln docs` into the test's own folder and checks what it writes, first against the pages
 * checked in under docs/nodes and then against exact passages of two pages. Text is compared byte
 * for byte and pictures sample by sample, so a change to a node's description or example shows
 * here until the pages are written anew.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CliTestSupport.h"
#include "KilnCli.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

namespace fs = std::filesystem;

using DocsTest = CliTest;

// The checked-in node reference is what `kiln docs` writes today: the same files, the same pages,
// and pictures within 2/255 (a driver may round a sample differently).
TEST_F(DocsTest, TheNodePagesAreUpToDate) {
  const fs::path checkedIn = fs::path(KILN_SOURCE_DIR) / "docs/nodes";
  const auto made = RunKiln({"docs", "-o", (dir / "nodes").string()});
  ASSERT_EQ(made.status, kSuccess) << made.err;
  const char* regenerate = "; run ./scripts/docs to write the pages anew";
  // FilesUnder also lists folders. Equal sets mean the loop can open each name on both sides, so
  // this has to stop the test when it fails.
  ASSERT_EQ(FilesUnder(dir / "nodes"), FilesUnder(checkedIn)) << regenerate;
  for (const auto& name : FilesUnder(checkedIn)) {
    SCOPED_TRACE(name);
    if (fs::is_directory(checkedIn / name)) continue;
    if (fs::path(name).extension() == ".md") {
      EXPECT_EQ(ReadFile(dir / "nodes" / name), ReadFile(checkedIn / name)) << regenerate;
      continue;
    }
    const ImageFile expected = ReadImage(checkedIn / name), actual = ReadImage(dir / "nodes" / name);
    // The loop below indexes both pictures with one counter, so a difference in size must end the
    // test before it reads past the shorter one.
    ASSERT_EQ(actual.pixels.size(), expected.pixels.size()) << regenerate;
    // Keeping the largest difference gives one verdict per picture instead of a failure for each
    // sample.
    float worst = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i)
      worst = std::max(worst, std::abs(actual.pixels[i] - expected.pixels[i]));
    EXPECT_LE(worst, 2.0f / 255) << regenerate;
  }
}

// A page shows what its kind reads beside what it makes, and says which values it was drawn with;
// a generator shows its picture alone.
TEST_F(DocsTest, APageShowsTheSamplesBesideTheResultAndTheValuesItIsDrawnWith) {
  const auto made = RunKiln({"docs", "-o", (dir / "nodes").string()});
  ASSERT_EQ(made.status, kSuccess) << made.err;
  for (const char* sample : {"samples/Colors.png", "samples/Mask.png"})
    EXPECT_EQ(ReadImage(dir / "nodes" / sample).width, 128) << sample;

  // Blend reads three inputs, so its table has three sample columns before the result. Foreground
  // and Mask share one sample picture.
  const std::string blend = ReadFile(dir / "nodes/Blend.md");
  EXPECT_NE(
      blend.find("| Background | Foreground | Mask | result |\n|---|---|---|---|\n"
                 "| ![Colors](samples/Colors.png) | ![Mask](samples/Mask.png) | ![Mask](samples/Mask.png) | "
                 "![Blend](Blend.png) |\n"),
      std::string::npos)
      << blend;
  EXPECT_NE(
      blend.find("at 128 x 128 with colorBlendMode 6 (Overlay), opacity 0.75, the other parameters at their "
                 "defaults; the inputs read"),
      std::string::npos)
      << blend;
  EXPECT_NE(blend.find("| `opacity` | How much of the foreground shows"), std::string::npos) << blend;
  EXPECT_NE(blend.find("| float | `1.0` | `0.75` | 0.0 to 1.0 |"), std::string::npos) << blend;

  const std::string noise = ReadFile(dir / "nodes/PerlinNoise.md");
  EXPECT_NE(noise.find("\n![Perlin Noise](PerlinNoise.png)\n\nDrawn by `kiln docs` at 128 x 128 with "),
            std::string::npos)
      << noise;
  // Perlin Noise has no input to show, so neither a sample picture nor the sentence about inputs
  // may appear.
  EXPECT_EQ(noise.find("samples/"), std::string::npos);
  EXPECT_EQ(noise.find("the inputs read"), std::string::npos);
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
