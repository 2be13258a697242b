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

}  // namespace

/// An open temporary file that is closed and removed unless it was renamed into place. It holds a
/// lock on the file while open, which tells later processes that it is not stale.
struct FileBatch::Pending {
  Pending(int fd, std::string path, std::filesystem::path target)
      : fd(fd), path(std::move(path)), target(std::move(target)), slot(Register(this->path)) {
    ::flock(fd, LOCK_EX | LOCK_NB);
  }
  ~Pending() {
    if (!path.empty()) ::unlink(path.c_str());
    Unregister(slot);
    if (fd >= 0) ::close(fd);
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  /// Renames the file over `target`; returns 0 or the error.
  int Rename() {
    if (::rename(path.c_str(), target.c_str()) != 0) return errno;
    path.clear();
    return 0;
  }

  int fd;
  std::string path;
  std::filesystem::path target;
  int slot;
};

namespace {

std::unique_ptr<FileBatch::Pending> CreateBeside(const std::filesystem::path& target) {
  CleanFolderOnce(target.parent_path());
  // Keep the temporary's name within the file-name limit even for a long target name.
  std::string stem(1, '.');
  stem.append(target.filename().string(), 0, 200).push_back('.');
  stem += std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string path =
        (target.parent_path() / (stem + Guid::NewGuid().ToString().substr(0, 8) + ".tmp")).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<FileBatch::Pending>(fd, path, target);
    if (errno != EEXIST) Fail(target, errno);
  }
  Fail(target, EEXIST);
}

/// The temporary for `path`, filled with `bytes`, on its way to the disk, not yet renamed.
std::unique_ptr<FileBatch::Pending> WriteTemporary(const std::filesystem::path& path,
                                                   std::span<const std::uint8_t> bytes) {
  if (!path.has_filename()) Fail(path, EISDIR);
  struct stat existing {};
  const bool exists = ::lstat(path.c_str(), &existing) == 0;
  // Renaming a file over a folder fails; better before anything of the batch is in place.
  if (exists && S_ISDIR(existing.st_mode)) Fail(path, EISDIR);
  auto temporary = CreateBeside(path);
  if (exists && S_ISREG(existing.st_mode)) ::fchmod(temporary->fd, existing.st_mode & 07777);

  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(temporary->fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(path, errno);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  // Writing back starts now and goes on while the next file is made; `Commit` waits for it.
  ::sync_file_range(temporary->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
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
  // Every file reaches the disk before any is renamed into place, all together once rather than
  // each as it is written; closing then reports write errors the flush did not (on network file
  // systems).
  const auto failAt = [&](FileBatch::Pending& file, int error) {
    const auto target = file.target;
    pending_.clear();
    Fail(target, error);
  };
  for (auto& file : pending_)
    if (::fsync(file->fd) != 0) failAt(*file, errno);
  for (auto& file : pending_)
    if (::close(std::exchange(file->fd, -1)) != 0) failAt(*file, errno);
  for (auto& file : pending_)
    if (const int error = file->Rename()) failAt(*file, error);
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
