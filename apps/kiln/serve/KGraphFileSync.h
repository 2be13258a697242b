#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Quorvel::Kiln {

class KGraph;

/// An open graph's file as the editor last read or wrote it, so that a change another program
/// makes on disk is read again, and saving never silently drops another program's changes or
/// what the load could not read.
class KGraphFileSync {
 public:
  explicit KGraphFileSync(std::string name) : name_(std::move(name)) {}

  /// Loads `file` into `graph`. Throws `KApiError` 422 when the file is not a graph that loads.
  void Read(const std::filesystem::path& file, KGraph& graph);

  /// The graph read again from `file` when its content has changed since it was last read or
  /// written, else null. A changed file that does not load is logged once and not read again until
  /// it changes.
  std::shared_ptr<KGraph> ReadIfChanged(const std::filesystem::path& file);

  /// Stores `graph` in its canonical form to `file`, atomically. Unless `overwrite`, throws
  /// `KApiError` 409 and leaves the file alone when it has changed on disk since it was last read
  /// or written, or when the load could not read all of it.
  void Save(KGraph& graph, const std::filesystem::path& file, bool overwrite);

  /// What the file held that the load could not read (a node of an unknown kind), as a sentence.
  const std::optional<std::string>& LostOnLoad() const { return lostOnLoad_; }

 private:
  /// What was last read from or written to the file: its size and time, for a cheap first look,
  /// and its content's hash, which decides.
  struct DiskStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    std::size_t contentHash = 0;
  };

  /// Loads `file` into `graph`; `stamp`, taken before the file was read, becomes what was last read.
  void Load(const std::filesystem::path& file, KGraph& graph, std::optional<DiskStamp> stamp);
  static std::optional<DiskStamp> StampOf(const std::filesystem::path& file);
  /// The stamp of `file` when its content differs from what was last read from or written to it,
  /// else absent; with `trustSizeAndTime`, an unchanged size and time are taken as unchanged
  /// content, which spares reading the file. A file that is gone counts as unchanged: saving
  /// writes it again and loses nothing.
  std::optional<DiskStamp> ChangedOnDisk(const std::filesystem::path& file, bool trustSizeAndTime);

  std::string name_;
  std::optional<DiskStamp> disk_;
  std::optional<std::string> lostOnLoad_;
  /// A changed file that did not load, so that it is not read on every request.
  std::optional<DiskStamp> unreadable_;
};

}  // namespace Quorvel::Kiln
