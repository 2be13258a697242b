#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace Quorvel::Kiln::Cli {

/// "WxH" (or "N" for N x N) with positive decimal integers; none for anything else. Sizes beyond
/// the graph's limits are left to the graph's clamping setter.
std::optional<Engine::Vector2Int> ParseResolution(std::string_view text);

/// The files a run has written so far, to keep a later graph from overwriting an earlier one's.
///
/// The entries live in memory of their own, reserved before the first graph. Allocated from the
/// heap, each small entry would land between the big pixel buffers of the graph being rendered
/// (glibc serves those from the heap once the first one has been freed, and the GL driver's are
/// 64-byte aligned, so a freed one is a few bytes too small for the next) and keep them from
/// being reused or returned: resident memory grew by the size of a graph's textures per graph, by
/// how much depending on the entries' sizes, and so on the spelling of the output folder.
class WrittenFiles {
 public:
  WrittenFiles();
  WrittenFiles(const WrittenFiles&) = delete;
  WrittenFiles& operator=(const WrittenFiles&) = delete;

  bool Contains(const std::filesystem::path& file) const;
  void Add(const std::filesystem::path& file);

 private:
  std::unique_ptr<std::byte[]> reserved_;
  std::pmr::monotonic_buffer_resource memory_;
  std::pmr::set<std::pmr::string, std::less<>> files_;
};

/// The files a graph's Output nodes are saved to, in node-list order: `dir`/<output id>.`ext`.
/// Throws `Engine::ArgumentException` before anything is written when an id is absent, empty, "."
/// or "..", holds a path separator or NUL (it would move the file out of `dir`) or another control
/// character (a newline or escape would reach the printed file list raw), or names a file
/// that another Output node of the graph, or an earlier graph of this run (`taken`), writes too.
std::vector<std::filesystem::path> PlanOutputFiles(const std::filesystem::path& dir,
                                                   const std::vector<std::optional<std::string>>& outputIds,
                                                   std::string_view ext, const WrittenFiles& taken);

}  // namespace Quorvel::Kiln::Cli
