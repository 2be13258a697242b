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
  ASSERT_EQ(FilesUnder(dir / "nodes"), FilesUnder(checkedIn)) << regenerate;
  for (const auto& name : FilesUnder(checkedIn)) {
    SCOPED_TRACE(name);
    if (fs::path(name).extension() == ".md") {
      EXPECT_EQ(ReadFile(dir / "nodes" / name), ReadFile(checkedIn / name)) << regenerate;
      continue;
    }
    const ImageFile expected = ReadImage(checkedIn / name), actual = ReadImage(dir / "nodes" / name);
    ASSERT_EQ(actual.pixels.size(), expected.pixels.size()) << regenerate;
    float worst = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i)
      worst = std::max(worst, std::abs(actual.pixels[i] - expected.pixels[i]));
    EXPECT_LE(worst, 2.0f / 255) << regenerate;
  }
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
