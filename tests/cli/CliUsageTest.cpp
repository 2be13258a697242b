/*
 * Checks how the command line answers bad arguments, requests for help and version, and a standard
 * output that cannot be written. Argument errors go through RunKiln, inside the test's own
 * process; a few runs of the built program confirm that the statuses survive as exit codes. Two
 * kinds of error are kept apart: a wrong command line gives kUsage, while a file that cannot be
 * read or written gives kFailure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "KilnCli.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(CliUsage, BadCommandLinesExitWithTwoAndOneErrorLine) {
  // No test here makes an `a.kiln`, and the status must still be kUsage: the command line is
  // judged before a missing graph can matter. `9000x3` has the right form but exceeds the 4096
  // limit, and the two precision options exclude each other.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"draw", "a.kiln"},
      {"render"},
      {"render", "a.kiln", "--format", "bmp"},
      {"render", "a.kiln", "--resolution", "0x512"},
      {"render", "a.kiln", "--resolution", "big"},
      {"render", "a.kiln", "--resolution", "9000x3"},
      {"render", "a.kiln", "--high-precision", "--low-precision"},
      {"render", "a.kiln", "--resources", "/no/such/folder"},
      {"render", "a.kiln", "--frobnicate"},
      {"validate"},
      {"fmt"},
      {"fmt", "a.kiln", "b.kiln"},
      {"nodes", "--yaml"},
  };
  for (const auto& args : cases) {
    auto result = RunKiln(args);
    std::string line = ::testing::PrintToString(args);
    EXPECT_EQ(result.status, kUsage) << line;
    EXPECT_THAT(result.err, StartsWith("error: ")) << line;
    EXPECT_EQ(result.out, "") << line;
  }
}

TEST(CliUsage, ErrorsPointToTheHelpOfTheirCommandAndUnknownCommandsToTheNearestOne) {
  // A near miss gets a suggestion, as `inf` does with `info`, while `frobnicate` gets none. Once a
  // command is recognised, the hint names that command's help; before that it names `kiln --help`.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"rendr", "a.kiln"},
       "error: 'rendr' is not a kiln command; did you mean 'render'? See 'kiln --help'.\n"},
      {{"valid"}, "error: 'valid' is not a kiln command; did you mean 'validate'? See 'kiln --help'.\n"},
      {{"inf"}, "error: 'inf' is not a kiln command; did you mean 'info'? See 'kiln --help'.\n"},
      {{"frobnicate"}, "error: 'frobnicate' is not a kiln command; see 'kiln --help'.\n"},
      {{"render", "a.kiln", "--frobnicate"},
       "error: The following argument was not expected: --frobnicate; see 'kiln render --help'.\n"},
      {{"info"}, "error: graphs is required; see 'kiln info --help'.\n"},
      {{"--frobnicate"}, "error: A subcommand is required; see 'kiln --help'.\n"},
      {{"render", "a.kiln", "-o", "-"},
       "error: --output: '-' would be a folder named '-'; the images go into a folder (-o out/); see 'kiln "
       "render --help'.\n"},
      {{"preview", "a.kiln", "-o", "x.jpg"},
       "error: --output: 'x.jpg' is not a .png or .webp file; see 'kiln preview --help'.\n"},
      {{"view", "a.kiln", "--screenshot", "x.png"},
       "error: --screenshot needs --frames; see 'kiln view --help'.\n"},
  };
  for (const auto& [args, line] : cases) {
    const auto result = RunKiln(args);
    EXPECT_EQ(result.status, kUsage);
    // Compares the whole text, so a second line or a missing newline fails.
    EXPECT_EQ(result.err, line);
  }
}

// A size or camera text is read once, as CLI11 checks option texts: a refused text is reported
// before a repeated option is counted, and the message names the text.
TEST(CliUsage, ARefusedSizeIsReportedByItsTextEvenWhenTheOptionIsRepeated) {
  // With `big` then `32`, the text error wins over the count. `32` then `9000x3` shows that a
  // later text is checked as well. Only when both are good, as with `32` and `16`, is the
  // repetition reported.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"new", "--resolution", "big", "--resolution", "32"},
       "error: --resolution: 'big' is not WxH with positive integers; see 'kiln new --help'.\n"},
      {{"render", "a.kiln", "--resolution", "32", "--resolution", "9000x3"},
       "error: --resolution: '9000x3' is larger than the largest texture, 4096x4096; see 'kiln render "
       "--help'.\n"},
      {{"render", "a.kiln", "--resolution", "32", "--resolution", "16"},
       "error: --resolution: At Most 1 required but received 2; see 'kiln render --help'.\n"},
      {{"preview", "a.kiln", "-o", "a.png", "--size", "32", "--size", "0x5"},
       "error: --size: '0x5' is not WxH with integers from 1 to 4096; see 'kiln preview --help'.\n"},
      {{"view", "a.kiln", "--camera", "91,0"},
       "error: --camera: '91,0' is not PITCH,YAW with a pitch from -90 to 90; see 'kiln view --help'.\n"},
  };
  for (const auto& [args, line] : cases) {
    const auto result = RunKiln(args);
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(result.status, kUsage);
    EXPECT_EQ(result.err, line);
  }
}

TEST(CliUsage, HelpAndVersionSucceed) {
  auto help = RunKiln({"--help"});
  EXPECT_EQ(help.status, kSuccess);
  for (const char* command : {"render", "nodes", "validate", "fmt"})
    EXPECT_THAT(help.out, HasSubstr(command));

  auto renderHelp = RunKiln({"render", "--help"});
  EXPECT_EQ(renderHelp.status, kSuccess);
  for (const char* option :
       {"--output", "--format", "--resolution", "--high-precision", "--low-precision", "--resources"})
    EXPECT_THAT(renderHelp.out, HasSubstr(option));

  auto version = RunKiln({"--version"});
  EXPECT_EQ(version.status, kSuccess);
  // The exact text appears again in the next test; a new version number has to change both.
  EXPECT_EQ(version.out, "Kiln v0.3b\n");
}

TEST(CliUsage, TheProgramReportsTheSameStatuses) {
  EXPECT_EQ(RunKilnProcess({"--version"}).out, "Kiln v0.3b\n");
  auto usage = RunKilnProcess({"render", "--format", "gif", "x.kiln"});
  EXPECT_EQ(usage.status, kUsage);
  EXPECT_THAT(usage.err, StartsWith("error: "));
  // The command line is well formed here, so a graph that does not exist counts as a failure and
  // not as a usage error.
  auto missing = RunKilnProcess({"validate", "/no/such/graph.kiln"});
  EXPECT_EQ(missing.status, kFailure);
  EXPECT_THAT(missing.err, StartsWith("error: /no/such/graph.kiln: "));
}

// /dev/full fails every write as a full disk does: a listing, a report or a stored graph that does
// not reach its file is a failure, whichever command wrote it.
TEST_F(CliTest, AFailedWriteToStandardOutputFailsTheRun) {
  const std::string graph = KILN_SOURCE_DIR "/examples/worked-example.kiln";
  // `render` sends its images to `dir`, where there is room; what fails is the list of paths it
  // prints. `fmt` without further options prints the graph, so it fails in the same way.
  const std::vector<std::vector<std::string>> commands = {{"nodes"},
                                                          {"nodes", "--json"},
                                                          {"validate", graph},
                                                          {"fmt", graph},
                                                          {"render", graph, "-o", dir.string()},
                                                          {"--help"}};
  for (const auto& args : commands) {
    // Standard output is replaced for a whole process, so this needs a child. `result.out` stays
    // empty in this case, which leaves the status and standard error to check.
    const auto result = RunKilnProcess(args, {}, "/dev/null", "/dev/full");
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(result.status, kFailure);
    // The words after the second colon are the system's own text for ENOSPC.
    EXPECT_EQ(result.err, "error: cannot write to standard output: No space left on device.\n");
  }
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
