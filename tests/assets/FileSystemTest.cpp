#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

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

// A link is kept and what it names is replaced whole (created when the link dangles); a device or
// a FIFO is written through, never replaced by a plain file.
TEST(FileSystem, LinksAreKeptAndDevicesAndFifosWrittenThrough) {
  TempDir dir;
  WriteAllText(dir / "elsewhere", "old");
  fs::create_symlink(dir / "elsewhere", dir / "out.png");
  WriteAllText(dir / "out.png", "new");
  EXPECT_TRUE(fs::is_symlink(dir / "out.png"));
  EXPECT_EQ(ReadAllText(dir / "elsewhere"), "new");
  fs::create_symlink("missing", dir / "dangling.png");
  WriteAllText(dir / "dangling.png", "made");
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.png"));
  EXPECT_EQ(ReadAllText(dir / "missing"), "made");

  WriteAllText("/dev/null", "gone");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_THROW(WriteAllText("/dev/full", "no room"), Engine::Exception);

  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = ReadAllText(fifo); });
  WriteAllText(fifo, "through");
  reader.join();
  EXPECT_EQ(received, "through");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(dir.Entries(),
            (std::vector<std::string>{"dangling.png", "elsewhere", "missing", "out.png", "pipe"}));
}

TEST(FileSystem, FailuresRaiseTheOsErrorAndLeaveNoFileBehind) {
  struct Case {
    const char* target;
    const char* osText;
  };
  // A missing folder fails on creating the temporary; a folder in the target's place before
  // anything is written.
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

// Makes every write fail past `bytes` of a file while it lives, as a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int);
};

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FileSystem, ABatchIsWrittenWholeOrNotAtAll) {
  TempDir dir;
  WriteAllText(dir / "a.png", "old a");
  WriteAllText(dir / "b.png", "old b");
  const std::string small = "new a", big(8192, 'b');
  {
    // The second file does not fit: neither changes.
    FileSizeLimit limit(1024);
    Engine::File::FileBatch batch;
    batch.Add(dir / "a.png", Bytes(small));
    EXPECT_THROW(batch.Add(dir / "b.png", Bytes(big)), Engine::Exception);
    EXPECT_NO_THROW(batch.Commit());
  }
  EXPECT_EQ(ReadAllText(dir / "a.png"), "old a");
  EXPECT_EQ(ReadAllText(dir / "b.png"), "old b");
  fs::create_directory(dir / "c.png");
  {
    // A folder where the last file goes is found before anything is renamed.
    Engine::File::FileBatch batch;
    batch.Add(dir / "a.png", Bytes(small));
    EXPECT_THROW(batch.Add(dir / "c.png", Bytes(small)), Engine::Exception);
  }
  EXPECT_EQ(ReadAllText(dir / "a.png"), "old a");
  {
    // Dropped without a commit.
    Engine::File::FileBatch batch;
    batch.Add(dir / "a.png", Bytes(small));
  }
  EXPECT_EQ(ReadAllText(dir / "a.png"), "old a");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.png", "b.png", "c.png"}));

  {
    // A rename that fails in the commit (a folder took the place of the second file meanwhile)
    // puts back the first file's old content and makes the new third file go again.
    Engine::File::FileBatch batch;
    batch.Add(dir / "a.png", Bytes(small));
    batch.Add(dir / "d.png", Bytes(small));
    batch.Add(dir / "e.png", Bytes(small));
    fs::create_directories(dir / "e.png/inside");
    EXPECT_THROW(batch.Commit(), Engine::Exception);
  }
  EXPECT_EQ(ReadAllText(dir / "a.png"), "old a");
  fs::remove_all(dir / "e.png");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.png", "b.png", "c.png"}));

  Engine::File::FileBatch batch;
  batch.Add(dir / "a.png", Bytes(small));
  batch.Add(dir / "b.png", Bytes(big));
  batch.Commit();
  EXPECT_EQ(ReadAllText(dir / "a.png"), small);
  EXPECT_EQ(ReadAllText(dir / "b.png"), big);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
}

// A process that is told to stop while it writes removes its temporaries and still ends by the
// signal, as its parent expects.
TEST(FileSystem, TemporariesAreRemovedWhenTheProcessIsInterruptedOrTerminated) {
  for (int signal : {SIGTERM, SIGINT}) {
    TempDir dir;
    const pid_t child = ::fork();
    if (child == 0) {
      Engine::File::FileBatch batch;
      batch.Add(dir / "a.png", Bytes("content"));
      batch.Add(dir / "b.png", Bytes("content"));
      ::raise(signal);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << strsignal(signal);
  }
}

// What a process killed outright leaves is removed by the next one that writes into the folder;
// what a live process is writing is not, nor anyone else's file.
TEST(FileSystem, StaleTemporariesAreRemovedByTheNextWriter) {
  TempDir dir;
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string stale = ".out.png." + std::to_string(gone) + "-0a1b2c3d.tmp";
  const std::string live = ".out.png." + std::to_string(::getppid()) + "-0a1b2c3d.tmp";
  for (const std::string& name : {stale, live, std::string(".out.png.0a1b2c3d.tmp"), std::string("keep.tmp")})
    std::ofstream(dir / name) << "partial";
  WriteAllText(dir / "other.png", "new");
  std::vector<std::string> kept = {live, ".out.png.0a1b2c3d.tmp", "keep.tmp", "other.png"};
  std::ranges::sort(kept);
  EXPECT_EQ(dir.Entries(), kept);
}

TEST(FileSystem, ReadingAMissingFileNamesIt) {
  TempDir dir;
  const std::string message = KilnTest::ErrorOf([&] { ReadAllText(dir / "none.json"); });
  EXPECT_NE(message.find("none.json': No such file or directory"), std::string::npos) << message;
}

}  // namespace
