#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// Whole-file writing. The content goes to a temporary file beside the target, is flushed to disk
/// and then renamed over the target, so the target holds either its old content or all of the new
/// one, never a part. On failure the target is untouched, the temporary is removed, and an
/// `Exception` carries the path and the operating system's error text.
///
/// Temporaries are named ".<target name>.<process id>-<random>.tmp". An interrupt (SIGINT), a
/// termination request (SIGTERM) or a hang-up (SIGHUP) removes those being written before the
/// process ends as it would have: the first temporary of a process installs the handlers, for the
/// signals still at their default action then (a host that handles them itself, as SDL does for
/// a window, keeps its own). A process killed outright leaves its temporaries behind; the first
/// write of a later process into the same folder removes those whose process is gone.
namespace Engine::File {

/// Creates `path` or replaces its whole content with `bytes`. An existing file keeps its permission
/// bits. A symbolic link at `path` is kept and the file it names is replaced (created when it does
/// not exist). A character device or a FIFO (a terminal, /dev/null, /dev/stdout, a named pipe) is
/// written through, with no temporary; a block device or a socket is refused.
void WriteAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
/// As `WriteAllBytes`, with the bytes of `text`.
void WriteAllText(const std::filesystem::path& path, std::string_view text);

/// Files written all or nothing: each `Add` writes one file's content to its temporary at once
/// (so only one content at a time need be held in memory) and starts writing it back, and
/// `Commit` flushes them all to disk and then renames them all into place. When an `Add` fails, or the batch
/// ends without `Commit`, every temporary is removed and no target has changed. A target that cannot be
/// replaced (a folder stands in its place) fails its `Add`. When a rename still fails in `Commit`, the
/// files renamed before it get their old content back (each is kept under a second name until the batch
/// is done). Devices and FIFOs are written last, once every file is in place.
class FileBatch {
 public:
  FileBatch();
  ~FileBatch();
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;

  /// Writes `bytes` to a temporary beside `path`, as `WriteAllBytes` would, without touching `path`.
  void Add(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
  /// Renames every temporary over its target, in the order added, then writes the devices and FIFOs.
  void Commit();

  /// One temporary being written (defined with the writing code).
  struct Pending;

 private:
  std::vector<std::unique_ptr<Pending>> pending_;
};

/// The whole content of `path`. Throws `Exception` with the path and the error text when it cannot
/// be read.
std::string ReadAllText(const std::filesystem::path& path);

}  // namespace Engine::File
