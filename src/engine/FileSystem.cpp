#include "engine/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "engine/Exceptions.h"
#include "engine/Guid.h"

namespace Engine::File {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, int error, const char* verb = "write") {
  throw Exception(std::string("Could not ") + verb + " file '" + path.string() +
                  "': " + std::generic_category().message(error));
}

/// An open temporary file that is closed and removed unless it was renamed into place.
class Temporary {
 public:
  Temporary(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~Temporary() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  int Fd() const { return fd_; }
  /// Closes the file; returns 0 or the error.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }
  /// Renames the file over `target`; returns 0 or the error.
  int RenameTo(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
    path_.clear();
    return 0;
  }

 private:
  int fd_;
  std::string path_;
};

Temporary CreateBeside(const std::filesystem::path& target) {
  // Keep the temporary's name within the file-name limit even for a long target name.
  std::string stem(1, '.');
  stem.append(target.filename().string(), 0, 200).push_back('.');
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string path =
        (target.parent_path() / (stem + Guid::NewGuid().ToString().substr(0, 8) + ".tmp")).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return Temporary(fd, path);
    if (errno != EEXIST) Fail(target, errno);
  }
  Fail(target, EEXIST);
}

}  // namespace

void WriteAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  if (!path.has_filename()) Fail(path, EISDIR);
  Temporary temporary = CreateBeside(path);

  struct stat existing {};
  if (::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    ::fchmod(temporary.Fd(), existing.st_mode & 07777);

  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(temporary.Fd(), data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(path, errno);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(temporary.Fd()) != 0) Fail(path, errno);
  if (const int error = temporary.Close()) Fail(path, error);
  if (const int error = temporary.RenameTo(path)) Fail(path, error);
}

void WriteAllText(const std::filesystem::path& path, std::string_view text) {
  WriteAllBytes(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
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
