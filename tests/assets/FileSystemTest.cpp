#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "Support.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"

namespace {

namespace fs = std::filesystem;
using Engine::File::ReadAllText;
using Engine::File::WriteAllText;
using KilnTest::TempDir;

TEST(FileSystem, WriteCreatesOrReplacesTheWholeFileKeepingItsPermissions) {
  TempDir dir;
  WriteAllText(dir / "out.png", "a much longer first content");
  ::chmod((dir / "out.png").c_str(), 0640);
  WriteAllText(dir / "out.png", "second");
  EXPECT_EQ(ReadAllText(dir / "out.png"), "second");
  EXPECT_EQ(fs::status(dir / "out.png").permissions(), fs::perms(0640));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.png"});  // no temporary left behind
}

TEST(FileSystem, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
  TempDir dir;
  WriteAllText(dir / "elsewhere", "kept");
  fs::create_symlink(dir / "elsewhere", dir / "out.png");
  WriteAllText(dir / "out.png", "new");
  EXPECT_FALSE(fs::is_symlink(dir / "out.png"));
  EXPECT_EQ(ReadAllText(dir / "out.png"), "new");
  EXPECT_EQ(ReadAllText(dir / "elsewhere"), "kept");
}

TEST(FileSystem, FailuresRaiseTheOsErrorAndLeaveNoFileBehind) {
  struct Case {
    const char* target;
    const char* osText;
  };
  // A missing folder fails on creating the temporary; a folder in the target's place fails only
  // at the rename, after the content was written.
  const Case cases[] = {{"missing/out.png", "No such file or directory"}, {"folder", "Is a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    TempDir dir;
    fs::create_directory(dir / "folder");
    const std::string message = KilnTest::ErrorOf([&] { WriteAllText(dir / c.target, "content"); });
    EXPECT_NE(message.find((dir / c.target).string() + "': " + c.osText), std::string::npos) << message;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"folder"});
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
  }
}

TEST(FileSystem, AWriteThatFailsHalfwayLeavesTheOldContent) {
  TempDir dir;
  WriteAllText(dir / "out.png", "old");
  // The file-size limit makes the second write fail after its first kilobyte.
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1024;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const std::string message =
      KilnTest::ErrorOf([&] { WriteAllText(dir / "out.png", std::string(8192, 'x')); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  EXPECT_EQ(ReadAllText(dir / "out.png"), "old");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.png"});
}

TEST(FileSystem, ReadingAMissingFileNamesIt) {
  TempDir dir;
  const std::string message = KilnTest::ErrorOf([&] { ReadAllText(dir / "none.json"); });
  EXPECT_NE(message.find("none.json': No such file or directory"), std::string::npos) << message;
}

}  // namespace
