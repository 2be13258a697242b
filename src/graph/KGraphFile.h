#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Quorvel::Kiln {

class KGraph;

/// A graph asset on disk: one JSON document with the graph's three stored fields in order,
/// `graphDataSerialized`, `baseResolution` and `useHighPrecision`, written with a 2-space indent
/// and a final line feed so that storing the same graph twice gives the same bytes.
class KGraphFile {
 public:
  static constexpr std::string_view kExtension = ".kiln";
  /// Files larger than this are refused unread.
  static constexpr std::uintmax_t kMaxFileSize = 64u << 20;

  /// How many elements the file listed, to compare with what the load kept.
  struct KStoredCounts {
    std::size_t nodes = 0;
    std::size_t edges = 0;
  };

  /// Replaces `graph`'s stored content with the file's and runs its load hook; the folder
  /// "Resources" beside the file becomes the graph folder's resource root. Throws
  /// `Engine::FormatException` naming the file when it is not a graph file (not JSON, truncated,
  /// a field missing or of the wrong type, a resolution outside 1..4096, graph data that does not
  /// load) and `Engine::Exception` when it cannot be read; either way `graph` is left as it was.
  static KStoredCounts Load(const std::filesystem::path& file, KGraph& graph);
  /// As `Load`, from the file's text, leaving the resource roots alone; `file` names it in errors.
  static KStoredCounts Parse(std::string_view text, const std::filesystem::path& file, KGraph& graph);

  /// Runs `graph`'s store hook and returns the file's text.
  static std::string Store(KGraph& graph);
  /// Writes `Store(graph)` to `file` atomically: the file holds its old content or all of the new.
  static void Save(KGraph& graph, const std::filesystem::path& file);
};

}  // namespace Quorvel::Kiln
