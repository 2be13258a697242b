/*
 * Runs the render command as separate processes that share one folder through
 * KILN_PROGRAM_CACHE_DIR, and judges the cache by the PNG drawn and by the files left in that
 * folder. The first test takes a folder through cold, warm, damaged and mended runs, in that
 * order, since each step is compared with what an earlier one left. The second fills a folder past
 * its bound and looks at what remains after one render.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "CliTestSupport.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

using ProgramCacheTest = CliTest;

// A render stores its programs' binaries; the next process draws the same picture from them and
// writes none again. Damaged files, cut short, holding another program or with a changed byte,
// are compiled past and stored whole again, with the same picture.
TEST_F(ProgramCacheTest, ARenderDrawsFromStoredProgramsAndCompilesPastDamagedOnes) {
  const std::filesystem::path cache = dir / "programs";
  auto render = [&](const std::string& name) {
    const CliResult result = RunKilnProcess({"render", KILN_SOURCE_DIR "/examples/worked-example.kiln",
                                             "--resolution", "16", "-o", (dir / name).string()},
                                            {"KILN_PROGRAM_CACHE_DIR=" + cache.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    return ReadFile(dir / name / "worked-example.png");
  };
  auto stored = [&] {
    // The write time stands beside the contents so that a file rewritten with the same bytes still
    // compares unequal.
    std::map<std::filesystem::path, std::pair<std::string, std::filesystem::file_time_type>> files;
    for (const auto& entry : std::filesystem::directory_iterator(cache))
      files[entry.path()] = {ReadFile(entry.path()), entry.last_write_time()};
    return files;
  };

  const std::string picture = render("cold");
  ASSERT_FALSE(picture.empty());
  const auto first = stored();
  ASSERT_GE(first.size(), 3u) << "the worked example draws with three programs or more";
  EXPECT_EQ(render("warm"), picture);
  EXPECT_EQ(stored(), first) << "a warm cache is read, not written";

  auto file = first.begin();
  // Needs the three files asserted above. The bindings are copies, so the data outlives the damage
  // done on disk.
  const auto [cut, cutData] = *file++;
  const auto [other, otherData] = *file++;
  const auto [changed, changedData] = *file;
  WriteFile(cut, cutData.first.substr(0, cutData.first.size() / 2));
  WriteFile(other, changedData.first);
  std::string flipped = changedData.first;
  // Flips four bits eight bytes before the end; the length stays the same, so only a look at the
  // contents can tell.
  flipped[flipped.size() - 8] ^= 0x5a;
  WriteFile(changed, flipped);
  EXPECT_EQ(render("mended"), picture);
  const auto mended = stored();
  for (const auto& [path, data] : first) {
    ASSERT_TRUE(mended.contains(path)) << path;
    // Only the contents are compared, because storing a file again gives it a new write time.
    EXPECT_EQ(mended.at(path).first, data.first) << path << " stored again";
  }
  const auto again = stored();
  EXPECT_EQ(render("again"), picture);
  EXPECT_EQ(stored(), again) << "the mended files are read";
}

// A folder past its bound lets its oldest files go, never the ones just stored.
TEST_F(ProgramCacheTest, AFullFolderLetsItsOldestFilesGo) {
  const std::filesystem::path cache = dir / "programs";
  std::filesystem::create_directories(cache);
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  for (int i = 0; i < 2100; ++i) {
    const auto file = cache / ("old" + std::to_string(i) + ".bin");
    WriteFile(file, "x");
    // File i is dated a day ago plus i seconds. The youngest, old2099, is just under 35 minutes
    // past old, so none reaches the one-hour mark that counts a file as fresh.
    std::filesystem::last_write_time(file, old + std::chrono::seconds(i));
  }
  const CliResult result = RunKilnProcess({"render", KILN_SOURCE_DIR "/examples/worked-example.kiln",
                                           "--resolution", "16", "-o", (dir / "out").string()},
                                          {"KILN_PROGRAM_CACHE_DIR=" + cache.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  std::size_t files = 0, fresh = 0;
  for (const auto& entry : std::filesystem::directory_iterator(cache)) {
    ++files;
    fresh += entry.last_write_time() > old + std::chrono::hours(1);
  }
  EXPECT_LE(files, 2048u);
  EXPECT_GE(fresh, 3u) << "the render's own programs are kept";
  EXPECT_FALSE(std::filesystem::exists(cache / "old0.bin"));
  EXPECT_TRUE(std::filesystem::exists(cache / "old2099.bin"));
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
