#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "nodes/KGraphHost.h"

namespace Quorvel::Kiln::Cli {

/// One graph a command was given: a file, or standard input for "-".
struct GraphSource {
  std::filesystem::path file;
  bool standardInput = false;

  /// How errors name it: the path as given, or "<stdin>".
  std::string Name() const;
  /// The file name without its extension; "stdin" for standard input.
  std::string Stem() const;
};

/// The graphs that command-line arguments name, in order: a file as it is, "-" for standard input
/// (at most once), and a folder for the ".kiln" files directly in it, sorted by name. Throws
/// `UsageError` for a second "-" and for a folder that holds no ".kiln" file.
std::vector<GraphSource> ExpandGraphArguments(const std::vector<std::string>& arguments);

/// What `in` holds, up to the size a graph file may have; throws `Engine::FormatException` past it.
std::string ReadGraphText(const GraphSource& source, std::istream& in);
/// Loads the graph (`KGraphHost::Load`, or `KGraphHost::Parse` of what `in` holds, up to the size
/// a graph file may have). Throws what they throw.
KGraphHost LoadGraphSource(const GraphSource& source, std::istream& in);

}  // namespace Quorvel::Kiln::Cli
