/*
 * Tests the text handling behind the command line on its own, without starting the program or
 * reading a graph. Tables of good and bad texts cover sizes, output ids, name patterns and sample
 * depths. One test goes further: it joins random pieces into patterns and ids and takes them
 * through the whole chain, from the id check to the final path. Refusals are exceptions, except
 * for ParseResolution, whose result tests as false.
 */
#include <gtest/gtest.h>

#include <random>

#include "CliOptions.h"
#include "OutputNaming.h"
#include "engine/Exceptions.h"

namespace Quorvel::Kiln::Cli {
namespace {

TEST(ParseResolution, AcceptsWidthByHeightAndSquareSides) {
  EXPECT_EQ(ParseResolution("512x256"), Engine::Vector2Int(512, 256));
  EXPECT_EQ(ParseResolution("64X64"), Engine::Vector2Int(64, 64));
  EXPECT_EQ(ParseResolution("300"), Engine::Vector2Int(300, 300));
  // Beyond the graph's limit is the command line's business, not a syntax error.
  EXPECT_EQ(ParseResolution("10000x1"), Engine::Vector2Int(10000, 1));
}

TEST(ParseResolution, RefusesEverythingElse) {
  // Zero and signed sides are refused, even `+4x4`, and so is 99999999999, which does not fit a
  // 32-bit int (at most 2147483647).
  for (const char* text : {"", "x", "512x", "x512", "0x512", "512x0", "-1x4", "+4x4", "4x4x4", "4.5x4",
                           "4 x 4", "99999999999x1", "axb"})
    EXPECT_FALSE(ParseResolution(text)) << text;
}

TEST(CheckOutputId, RefusesIdsThatAreNotPlainFileNames) {
  for (const char* id : {"albedo", "a.b", "with space"})
    EXPECT_NO_THROW(CheckOutputId(std::string(id))) << id;
  // An id that is absent and one that is empty share a message. The NUL case gives its length, 5,
  // since a string built from the bare literal would stop at `nul`.
  const std::vector<std::pair<std::optional<std::string>, const char*>> cases = {
      {std::nullopt, "empty output id"},
      {"", "empty output id"},
      {"..", "not a plain file name"},
      {".", "not a plain file name"},
      {"../escape", "not a plain file name"},
      {"/etc/passwd", "not a plain file name"},
      {"sub/dir", "not a plain file name"},
      {"back\\slash", "not a plain file name"},
      {std::string("nul\0x", 5), "not a plain file name"},
      {"two\nlines", "\"two\\x0alines\" is not a plain file name: it holds control characters"},
      {"\x1b[31mred", "control characters"},
      {"tab\t", "control characters"},
      {"del\x7f", "control characters"},
  };
  for (const auto& [id, message] : cases) {
    // Catches by hand and not with EXPECT_THROW so that the message can be checked too. An
    // exception of an unrelated type leaves the test and fails it.
    try {
      CheckOutputId(id);
      ADD_FAILURE() << "accepted " << message;
    } catch (const Engine::ArgumentException& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST(NamePattern, FillsEveryFieldAndRefusesPatternsThatLeaveTheFolder) {
  // In order: graph, output, usage, resolution, seed.
  const NameFields fields{"rock", "albedo", "height", "512x256", "7"};
  EXPECT_EQ(NamePattern("{output}").Expand(fields), std::filesystem::path("albedo"));
  EXPECT_EQ(NamePattern("{graph}/{usage}-{resolution}_s{seed}").Expand(fields),
            std::filesystem::path("rock/height-512x256_s7"));
  EXPECT_TRUE(NamePattern("{graph}-{output}").Uses("output"));
  EXPECT_FALSE(NamePattern("{graph}").Uses("output"));
  // These fail in the constructor, before any field is known. `{output}/` counts as bad because it
  // leaves an empty last part.
  for (const char* bad : {"{nope}", "{output", "output}", "/abs/{output}", "../{output}", "a/./{output}", "",
                          "{output}/", "a//{output}"})
    EXPECT_THROW(NamePattern{bad}, UsageError) << bad;
  // A field can still empty a part: a graph called nothing, say.
  EXPECT_THROW(NamePattern("{graph}/{output}").Expand({"", "a", "none", "1x1", "0"}), UsageError);
  // The pattern is fine by itself, but a graph named `..` turns it into the parent folder, so
  // Expand has to check its result again.
  EXPECT_THROW(NamePattern("{graph}").Expand({"..", "a", "none", "1x1", "0"}), UsageError);
}

// Patterns and output ids put together from the pieces that have broken names before: whatever
// comes of them is refused with a usage error, or names a printable file below the output folder.
TEST(NamePattern, GeneratedPatternsAndIdsAreRefusedOrNameAPlainFileBelowTheFolder) {
  // The run of 300 `n` is longer than the 255 bytes that common file systems allow for a name. The
  // last piece needs its length, or it would be empty.
  const std::vector<std::string> pieces = {"{output}",
                                           "{graph}",
                                           "{usage}",
                                           "{seed}",
                                           "a",
                                           "/",
                                           "..",
                                           ".",
                                           "{",
                                           "}",
                                           "{nope}",
                                           "\n",
                                           "\x1b[0m",
                                           "\xe2\x80\xae",
                                           "\xe2\x81\xa6",
                                           ".png",
                                           ".EXR",
                                           " ",
                                           std::string(300, 'n'),
                                           "\\",
                                           "\xc3\xa9",
                                           std::string("\0", 1)};
  // The engine's sequence is fixed by the standard, so the fixed seed gives the same cases in
  // every run and a failure can be repeated.
  std::mt19937 random(23);
  // Joins one to five pieces. Without `braces`, a piece holding a brace is drawn and then dropped,
  // so an id can come out empty, which CheckOutputId refuses.
  const auto compose = [&](bool braces) {
    std::string text;
    for (int i = 0, n = 1 + static_cast<int>(random() % 5); i < n; ++i) {
      const std::string& piece = pieces[random() % pieces.size()];
      if (braces || piece.find_first_of("{}") == std::string::npos) text += piece;
    }
    return text;
  };
  int accepted = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string pattern = compose(true), id = compose(false);
    SCOPED_TRACE(Printable(pattern) + " with id " + Printable(id));
    // Any of the steps up to the count may refuse by throwing, which ends the case without a
    // failure and leaves it uncounted.
    try {
      CheckOutputId(id);
      const NamePattern named(pattern);
      const std::filesystem::path file = named.Expand({"rock", id, "albedo", "8x8", "0"});
      CheckFitsFileSystem(std::filesystem::temp_directory_path() / (file.string() + ".png"));
      ++accepted;
      EXPECT_TRUE(file.is_relative());
      EXPECT_EQ(UnprintableIn(file.string()), "");
      EXPECT_EQ(file.string().find('\0'), std::string::npos);
      for (const auto& part : file) EXPECT_TRUE(part != "" && part != "." && part != "..") << file;
    } catch (const UsageError&) {
    } catch (const Engine::ArgumentException&) {
    }
  }
  // Enough of them pass for the checks on what passes to mean something.
  EXPECT_GT(accepted, 100);
}

TEST(OutputEncoding, EachFormatTakesOnlyTheDepthsItHolds) {
  // `a=16` sets the depth of output `a` alone and is held to the format's limits too, so PNG takes
  // it and EXR does not. `=16` names no output.
  const std::vector<std::tuple<const char*, const char*, bool>> cases = {
      {"png", "8", true},   {"png", "16", true},   {"png", "16f", false}, {"png", "32f", false},
      {"exr", "16f", true}, {"exr", "32f", true},  {"exr", "8", false},   {"exr", "16", false},
      {"jpg", "8", true},   {"jpg", "16", false},  {"tga", "8", true},    {"tga", "32f", false},
      {"png", "12", false}, {"png", "a=16", true}, {"png", "=16", false}, {"exr", "a=16", false},
  };
  for (const auto& [format, depth, holds] : cases) {
    auto make = [&] { return OutputEncoding(format, {depth}, "piz", 75, 1); };
    if (holds)
      EXPECT_NO_THROW(make()) << format << " " << depth;
    else
      EXPECT_THROW(make(), UsageError) << format << " " << depth;
  }
  // A depth without a name is the default: `albedo` gets 16, while `mask` has its own 8. The last
  // argument, 6, arrives as the PNG level.
  const OutputEncoding encoding("png", {"16", "mask=8"}, "piz", 90, 6);
  EXPECT_EQ(encoding.Depth("albedo"), "16");
  EXPECT_EQ(encoding.Depth("mask"), "8");
  EXPECT_EQ(encoding.For("albedo").png.bitDepth, 16);
  EXPECT_EQ(encoding.For("mask").png.bitDepth, 8);
  EXPECT_EQ(encoding.For("mask").png.level, 6);
  EXPECT_EQ(OutputEncoding("exr", {}, "piz", 75, 1).Depth("x"), "16f");
  EXPECT_TRUE(OutputEncoding("exr", {"32f"}, "none", 75, 1).For("x").exr.floatSamples);
  EXPECT_THROW(OutputEncoding("exr", {}, "rle", 75, 1), UsageError);
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli
