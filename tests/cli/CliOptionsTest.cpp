#include <gtest/gtest.h>

#include "CliOptions.h"
#include "engine/Exceptions.h"

namespace Quorvel::Kiln::Cli {
namespace {

TEST(ParseResolution, AcceptsWidthByHeightAndSquareSides) {
  EXPECT_EQ(ParseResolution("512x256"), Engine::Vector2Int(512, 256));
  EXPECT_EQ(ParseResolution("64X64"), Engine::Vector2Int(64, 64));
  EXPECT_EQ(ParseResolution("300"), Engine::Vector2Int(300, 300));
  // Beyond the graph's limit is the clamping setter's business, not a syntax error.
  EXPECT_EQ(ParseResolution("10000x1"), Engine::Vector2Int(10000, 1));
}

TEST(ParseResolution, RefusesEverythingElse) {
  for (const char* text : {"", "x", "512x", "x512", "0x512", "512x0", "-1x4", "+4x4", "4x4x4", "4.5x4",
                           "4 x 4", "99999999999x1", "axb"})
    EXPECT_FALSE(ParseResolution(text)) << text;
}

TEST(PlanOutputFiles, PutsEachOutputInTheFolderInOrder) {
  auto files = PlanOutputFiles("out", {"albedo", "height", "a.b"}, "png", WrittenFiles());
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], std::filesystem::path("out/albedo.png"));
  EXPECT_EQ(files[1], std::filesystem::path("out/height.png"));
  EXPECT_EQ(files[2], std::filesystem::path("out/a.b.png"));
}

TEST(PlanOutputFiles, RefusesIdsThatLeaveTheFolderOrCollide) {
  struct Case {
    std::vector<std::optional<std::string>> ids;
    std::set<std::filesystem::path> taken;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{std::nullopt}, {}, "empty output id"},
      {{""}, {}, "empty output id"},
      {{".."}, {}, "not a plain file name"},
      {{"."}, {}, "not a plain file name"},
      {{"../escape"}, {}, "not a plain file name"},
      {{"/etc/passwd"}, {}, "not a plain file name"},
      {{"sub/dir"}, {}, "not a plain file name"},
      {{"back\\slash"}, {}, "not a plain file name"},
      {{std::string("nul\0x", 5)}, {}, "not a plain file name"},
      {{"two\nlines"}, {}, "\"two\\x0alines\" is not a plain file name: it holds control characters"},
      {{"\x1b[31mred"}, {}, "control characters"},
      {{"tab\t"}, {}, "control characters"},
      {{"del\x7f"}, {}, "control characters"},
      {{"a", "b", "a"}, {}, "Two Output nodes have the output id \"a\""},
      {{"a"}, {"out/a.png"}, "earlier graph"},
  };
  for (const auto& c : cases) {
    WrittenFiles taken;
    for (const auto& file : c.taken) taken.Add(file);
    try {
      PlanOutputFiles("out", c.ids, "png", taken);
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const Engine::ArgumentException& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli
