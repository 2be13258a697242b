/*
 * Follows the stored "muted" and "label" fields of a node through fmt, info, validate and render.
 * A muted node passes its input on unchanged, so one test expects the source colour at the end of
 * the chain, and the other mutes a node without an input and expects the render to stop. The first
 * reads a fixture as it is; the second edits a parsed copy and writes it to the test's folder.
 */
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
  // The fixture is stored in canonical form, so fmt must give back the same text; a dropped label
  // or mute would show as a difference.
  EXPECT_EQ(formatted.out, ReadFile(file));

  const auto text = RunKiln({"info", file.string()});
  EXPECT_THAT(
      text.out,
      HasSubstr("  3e7a9c1d-2b4f-4d6e-8a0c-5f1b3d7e9a2c  Invert (KInvertNode)  label \"Skipped\"  muted\n"));
  const Value json = Value::parse(RunKiln({"info", "--json", file.string()}).out);
  EXPECT_EQ(json[0]["nodes"][1]["label"], "Skipped");
  EXPECT_EQ(json[0]["nodes"][1]["muted"], true);
  // A node that is neither muted nor labelled leaves the fields out instead of giving false or an
  // empty text.
  EXPECT_FALSE(json[0]["nodes"][0].contains("muted"));
  EXPECT_FALSE(json[0]["nodes"][0].contains("label"));
  EXPECT_EQ(RunKiln({"validate", "--strict", file.string()}).status, 0) << "both fields are known members";

  // The Solid Color's own colour comes out, not its inverse, at both precisions.
  for (const char* precision : {"--low-precision", "--high-precision"}) {
    SCOPED_TRACE(precision);
    // Skips the two dashes, so "--low-precision" renders into the folder "low-precision" and the
    // runs do not share pictures.
    const auto out = dir / (precision + 2);
    const auto rendered = RunKiln({"render", file.string(), precision, "-o", out.string()});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const ImageFile image = ReadImage(out / "color.png");
    // The four values are whole 8-bit levels, 51, 102, 153 and 204 of 255, so a tolerance of half
    // a level accepts no neighbouring level. An inverted red would be 0.8 instead of 0.2.
    EXPECT_LE(image.MaxDifference({0.2f, 0.4f, 0.6f, 0.8f}), 0.5f / 255) << rendered.out;
  }
}

// A hand edit can mute a node that has nothing to hand on: validate warns, and the render says why
// it stops.
TEST_F(MutedGraphCliTest, AStoredMuteOfANodeWithNoInputIsAWarningAndFailsTheRender) {
  // Graph data and nodes are JSON texts held in strings of the JSON around them, so each layer is
  // parsed on its own.
  Value doc = Value::parse(ReadFile(std::filesystem::path(KILN_SOURCE_DIR) / "tests/cli/fixtures/good.kiln"));
  Value data = Value::parse(doc["graphDataSerialized"]["jsonData"].get<std::string>());
  Value color = Value::parse(data["nodesSerialized"][0]["jsonData"].get<std::string>());
  color["drawState"]["muted"] = true;
  // The layers are written back from the inside out. Changing color alone would leave doc
  // untouched, as it was parsed from a copy of the text.
  data["nodesSerialized"][0]["jsonData"] = color.dump();
  doc["graphDataSerialized"]["jsonData"] = data.dump();
  const auto file = WriteGraph("muted-color.kiln", doc);
  const std::string why = "A Solid Color node cannot be muted: it has no input to hand on.";

  const auto validated = RunKiln({"validate", file.string()});
  EXPECT_EQ(validated.status, 0);
  EXPECT_THAT(validated.out, HasSubstr(": node 0f8fad5b-d9cb-469f-a165-70867728950e (Solid Color): stored "
                                       "muted, which fails the render: " +
                                       why));
  // The warning that plain validate lets pass with status 0 is a failure under --strict.
  EXPECT_NE(RunKiln({"validate", "--strict", file.string()}).status, 0);
  const auto rendered = RunKiln({"render", file.string(), "-o", (dir / "out").string()});
  EXPECT_NE(rendered.status, 0);
  EXPECT_THAT(rendered.err, HasSubstr(why));
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
