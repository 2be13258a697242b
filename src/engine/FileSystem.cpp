#include "engine/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/Guid.h"

namespace Engine::File {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, int error, const char* verb = "write") {
  throw Exception(std::string("Could not ") + verb + " file '" + path.string() +
                  "': " + std::generic_category().message(error));
}

/// Paths of the temporaries being written, for the signal handler. Each slot holds a malloc'd copy
/// that exactly one side takes by exchange: the writer when it is done with the file, or the
/// handler, which removes the file and leaves the copy to the dying process.
std::array<std::atomic<char*>, 256> gLive{};

void RemoveLiveTemporaries(int signal);

/// Signals that the process still leaves at their default action remove the temporaries first.
void InstallSignalHandlersOnce() {
  static const bool installed = [] {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction current {};
      if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = RemoveLiveTemporaries;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND;
      ::sigaction(signal, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

int Register(const std::string& path) {
  InstallSignalHandlersOnce();
  char* copy = ::strdup(path.c_str());
  if (!copy) return -1;
  for (std::size_t i = 0; i < gLive.size(); ++i) {
    char* expected = nullptr;
    if (gLive[i].compare_exchange_strong(expected, copy)) return static_cast<int>(i);
  }
  // More files at once than slots: this one is only removed the ordinary way.
  std::free(copy);
  return -1;
}

void Unregister(int slot) {
  if (slot >= 0) std::free(gLive[static_cast<std::size_t>(slot)].exchange(nullptr));
}

void RemoveLiveTemporaries(int signal) {
  for (auto& slot : gLive)
    if (char* path = slot.exchange(nullptr)) ::unlink(path);
  // The handler was installed to run once; the signal now does what it would have done.
  ::raise(signal);
}

/// The process that made a temporary of ours, from its name ".<target>.<pid>-<8 hex>.tmp"; none
/// for other names.
std::optional<pid_t> MakerOf(std::string_view name) {
  constexpr std::string_view kSuffix = ".tmp";
  if (!name.starts_with('.') || !name.ends_with(kSuffix) || name.size() < 16) return std::nullopt;
  name.remove_suffix(kSuffix.size());
  const auto dash = name.rfind('-');
  const auto dot = name.rfind('.', dash);
  if (dash == name.npos || dot == name.npos || dot == 0 || name.size() - dash - 1 != 8) return std::nullopt;
  for (char c : name.substr(dash + 1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  pid_t pid = 0;
  for (char c : name.substr(dot + 1, dash - dot - 1)) {
    if (c < '0' || c > '9' || pid > 100000000) return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 ? std::optional(pid) : std::nullopt;
}

/// Removes the temporaries in `dir` left by processes that died while writing them. One that is
/// still being written is kept: its process is alive, and its writer holds a lock on it (which a
/// live process in another process-id namespace also shows).
void RemoveStaleTemporaries(const std::string& dir) {
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  DIR* listing = ::fdopendir(dirFd);
  if (!listing) {
    ::close(dirFd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const auto maker = MakerOf(entry->d_name);
    if (!maker || *maker == ::getpid() || ::kill(*maker, 0) == 0 || errno != ESRCH) continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(listing);
}

/// Cleans each folder once per process, before the first temporary of ours goes into it.
void CleanFolderOnce(const std::filesystem::path& dir) {
  static std::mutex mutex;
  static std::set<std::string> cleaned;
  const std::string key = dir.empty() ? std::string(".") : dir.string();
  std::lock_guard lock(mutex);
  if (cleaned.insert(key).second) RemoveStaleTemporaries(key);
}

/// A new name for a temporary beside `target`, ".<target name>.<process id>-<8 hex>.tmp", the
/// name kept within the file-name limit even for a long target name.
std::string TemporaryName(const std::filesystem::path& target) {
  std::string name(1, '.');
  name.append(target.filename().string(), 0, 200).push_back('.');
  name += std::to_string(::getpid()) + "-" + Guid::NewGuid().ToString().substr(0, 8) + ".tmp";
  return (target.parent_path() / name).string();
}

}  // namespace

/// One file of a batch. Most are an open temporary, closed and removed unless renamed into place;
/// it holds a lock on the file while open, which tells later processes that it is not stale. A
/// character device or a FIFO (a terminal, /dev/null, a pipe) cannot be replaced by a rename and is
/// written through instead: its bytes wait in memory until the batch commits.
struct FileBatch::Pending {
  Pending(int fd, std::string path, std::filesystem::path target)
      : fd(fd), path(std::move(path)), target(std::move(target)), slot(Register(this->path)) {
    ::flock(fd, LOCK_EX | LOCK_NB);
  }
  Pending(std::filesystem::path target, std::span<const std::uint8_t> bytes)
      : target(std::move(target)), throughBytes(bytes.begin(), bytes.end()) {}
  ~Pending() {
    if (!path.empty()) ::unlink(path.c_str());
    Unregister(slot);
    if (fd >= 0) ::close(fd);
    DropBackup();
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  bool WritesThrough() const { return path.empty() && !renamed; }

  /// Renames the file over `target`, keeping what the target held under a name of its own until
  /// the batch is done, so that a later failure can put it back; returns 0 or the error.
  int Rename() {
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
      // A second name for the old file costs nothing; a file system without them moves it aside.
      backup = TemporaryName(target);
      if (::link(target.c_str(), backup.c_str()) != 0 && ::rename(target.c_str(), backup.c_str()) != 0) {
        const int error = errno;
        backup.clear();
        return error;
      }
      backupSlot = Register(backup);
    }
    if (::rename(path.c_str(), target.c_str()) != 0) {
      const int error = errno;
      Restore();
      return error;
    }
    path.clear();
    renamed = true;
    return 0;
  }

  /// Puts back what the target held before `Rename` (nothing, if it did not exist).
  void Restore() {
    if (!backup.empty()) {
      ::rename(backup.c_str(), target.c_str());
      Unregister(std::exchange(backupSlot, -1));
      backup.clear();
    } else if (renamed) {
      ::unlink(target.c_str());
    }
    renamed = false;
  }

  /// Writes the bytes to the device or FIFO; returns 0 or the error.
  int WriteThrough() const {
    const int out = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0) return errno;
    int error = WriteAll(out, throughBytes);
    if (::close(out) != 0 && error == 0) error = errno;
    return error;
  }

  void DropBackup() {
    if (backup.empty()) return;
    ::unlink(backup.c_str());
    Unregister(std::exchange(backupSlot, -1));
    backup.clear();
  }

  /// Writes all of `bytes` to `out`; returns 0 or the error.
  static int WriteAll(int out, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t written = ::write(out, data, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    return 0;
  }

  int fd = -1;
  std::string path;
  std::filesystem::path target;
  int slot = -1;
  std::vector<std::uint8_t> throughBytes;
  std::string backup;
  int backupSlot = -1;
  bool renamed = false;
};

namespace {

std::unique_ptr<FileBatch::Pending> CreateBeside(const std::filesystem::path& target) {
  CleanFolderOnce(target.parent_path());
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string path = TemporaryName(target);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<FileBatch::Pending>(fd, path, target);
    if (errno != EEXIST) Fail(target, errno);
  }
  Fail(target, EEXIST);
}

/// The file a chain of symbolic links at `path` ends in (which may not exist yet), so that the
/// link is kept and what it names is replaced.
std::filesystem::path LinkTarget(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat link {};
    if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return current;
    std::error_code error;
    const std::filesystem::path next = std::filesystem::read_symlink(current, error);
    if (error) Fail(path, error.value());
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  Fail(path, ELOOP);
}

/// What `path` becomes on commit, with `bytes` written and on its way to the disk, not yet in place.
std::unique_ptr<FileBatch::Pending> WriteTemporary(const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> bytes) {
  if (!path.has_filename()) Fail(path, EISDIR);
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    // Renaming a file over a folder fails, better before anything of the batch is in place; a
    // device or FIFO would be replaced by a plain file.
    if (S_ISDIR(existing.st_mode)) Fail(path, EISDIR);
    if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode))
      return std::make_unique<FileBatch::Pending>(path, bytes);
    if (!S_ISREG(existing.st_mode)) Fail(path, EINVAL);
  }
  const std::filesystem::path target = LinkTarget(path);
  auto temporary = CreateBeside(target);
  if (::stat(target.c_str(), &existing) == 0) ::fchmod(temporary->fd, existing.st_mode & 07777);
  if (const int error = FileBatch::Pending::WriteAll(temporary->fd, bytes)) Fail(path, error);
    // Writing back starts now and goes on while the next file is made; `Commit` waits for it. The
    // web build's files live in memory.
#ifndef __EMSCRIPTEN__
  ::sync_file_range(temporary->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  return temporary;
}

}  // namespace

void WriteAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  FileBatch batch;
  batch.Add(path, bytes);
  batch.Commit();
}

void WriteAllText(const std::filesystem::path& path, std::string_view text) {
  WriteAllBytes(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

FileBatch::FileBatch() = default;
FileBatch::~FileBatch() = default;

void FileBatch::Add(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  try {
    pending_.push_back(WriteTemporary(path, bytes));
  } catch (...) {
    pending_.clear();
    throw;
  }
}

void FileBatch::Commit() {
  // On any failure the files already renamed get their old content back, so the batch stays all
  // or nothing as far as files go; the devices and FIFOs are written last, once every file is in
  // place, since what went to them cannot be taken back.
  const auto failAt = [&](FileBatch::Pending& file, int error) {
    const auto target = file.target;
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) (*it)->Restore();
    pending_.clear();
    Fail(target, error);
  };
  // Every file reaches the disk before any is renamed into place, all together once rather than
  // each as it is written; closing then reports write errors the flush did not (on network file
  // systems).
  for (auto& file : pending_)
    if (file->fd >= 0 && ::fsync(file->fd) != 0) failAt(*file, errno);
  for (auto& file : pending_)
    if (file->fd >= 0 && ::close(std::exchange(file->fd, -1)) != 0) failAt(*file, errno);
  for (auto& file : pending_)
    if (!file->WritesThrough())
      if (const int error = file->Rename()) failAt(*file, error);
  for (auto& file : pending_)
    if (file->WritesThrough())
      if (const int error = file->WriteThrough()) failAt(*file, error);
  pending_.clear();
}

std::string ReadAllText(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path, errno, "read");
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      Fail(path, error, "read");
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return text;
}

}  // namespace Engine::File
