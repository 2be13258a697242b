#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::Kiln {

class KGraph;

/// How a graph file lays out its nested elements.
enum class KGraphLayout {
  /// The stored form: each element's JSON as an escaped string inside its container's.
  Canonical,
  /// Each element's JSON as an object in place of that string: one value per line, for reading
  /// and for version control. The reader takes either, or a mix.
  Expanded,
};

/// A graph asset on disk: one JSON document with the graph's three stored fields in order,
/// `graphDataSerialized`, `baseResolution` and `useHighPrecision`, written with a 2-space indent
/// and a final line feed so that storing the same graph twice gives the same bytes. Elements are
/// read in either `KGraphLayout`.
class KGraphFile {
 public:
  static constexpr std::string_view kExtension = ".kiln";
  /// Files larger than this are refused unread.
  static constexpr std::uintmax_t kMaxFileSize = 64u << 20;

  /// How many elements the file listed, to compare with what the load kept, and what the load
  /// changed on the way in.
  struct KStoredCounts {
    std::size_t nodes = 0;
    std::size_t edges = 0;
    /// One sentence per stored value taken otherwise than stored (a resolution outside 1..4096,
    /// clamped).
    std::vector<std::string> warnings;
  };

  /// Replaces `graph`'s stored content with the file's and runs its load hook; the folder
  /// "Resources" beside the file becomes the graph folder's resource root. A resolution outside
  /// 1..4096 is clamped into it with a warning. Throws `Engine::FormatException` naming the file
  /// when it is not a graph file (not JSON, as "<file>:<line>:<column>: <reason>"; truncated; a
  /// field missing or of the wrong type; graph data that does not load) and `Engine::Exception`
  /// when it cannot be read or is no regular file (a FIFO, a device); either way `graph` is left
  /// as it was.
  static KStoredCounts Load(const std::filesystem::path& file, KGraph& graph);
  /// As `Load`, from the file's text, leaving the resource roots alone; `file` names it in errors.
  static KStoredCounts Parse(std::string_view text, const std::filesystem::path& file, KGraph& graph);

  /// Runs `graph`'s store hook and returns the file's text. Throws `Engine::Exception` when the
  /// text is larger than `kMaxFileSize`, which `Load` would refuse.
  static std::string Store(KGraph& graph, KGraphLayout layout = KGraphLayout::Canonical);
  /// Writes `Store(graph, layout)` to `file` atomically: the file holds its old content or all of
  /// the new.
  static void Save(KGraph& graph, const std::filesystem::path& file,
                   KGraphLayout layout = KGraphLayout::Canonical);
};

}  // namespace Quorvel::Kiln
