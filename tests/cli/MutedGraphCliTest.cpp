#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

using Engine::Json::Value;
using ::testing::HasSubstr;

class MutedGraphCliTest : public CliTest {};

// muted.kiln: a Solid Color into a muted Invert labelled "Skipped", into an Output.
TEST_F(MutedGraphCliTest, AMutedLabelledNodeIsKeptByFmtShownByInfoAndHonouredByRender) {
  const auto file = std::filesystem::path(KILN_SOURCE_DIR) / "tests/cli/fixtures/muted.kiln";
  const auto formatted = RunKiln({"fmt", file.string()});
  ASSERT_EQ(formatted.status, 0) << formatted.err;
  EXPECT_EQ(formatted.out, ReadFile(file));

  const auto text = RunKiln({"info", file.string()});
  EXPECT_THAT(
      text.out,
      HasSubstr("  3e7a9c1d-2b4f-4d6e-8a0c-5f1b3d7e9a2c  Invert (KInvertNode)  label \"Skipped\"  muted\n"));
  const Value json = Value::parse(RunKiln({"info", "--json", file.string()}).out);
  EXPECT_EQ(json[0]["nodes"][1]["label"], "Skipped");
  EXPECT_EQ(json[0]["nodes"][1]["muted"], true);
  EXPECT_FALSE(json[0]["nodes"][0].contains("muted"));
  EXPECT_FALSE(json[0]["nodes"][0].contains("label"));
  EXPECT_EQ(RunKiln({"validate", "--strict", file.string()}).status, 0) << "both fields are known members";

  // The Solid Color's own colour comes out, not its inverse, at both precisions.
  for (const char* precision : {"--low-precision", "--high-precision"}) {
    SCOPED_TRACE(precision);
    const auto out = dir / (precision + 2);
    const auto rendered = RunKiln({"render", file.string(), precision, "-o", out.string()});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const ImageFile image = ReadImage(out / "color.png");
    EXPECT_LE(image.MaxDifference({0.2f, 0.4f, 0.6f, 0.8f}), 0.5f / 255) << rendered.out;
  }
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
