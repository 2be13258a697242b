/*
 * Turns the graph arguments of a command into loaded graphs. ExpandGraphArguments settles the
 * whole list first, so a wrong argument is refused before any graph is read. LoadGraphSource then
 * takes one source at a time and either loads it by path or drains the stream through
 * ReadGraphText and parses the text.
 */
#include "GraphInputs.h"

#include <algorithm>
#include <istream>

#include "CliOptions.h"
#include "engine/Exceptions.h"
#include "graph/KGraphFile.h"

namespace Quorvel::Kiln::Cli {

namespace fs = std::filesystem;

std::string GraphSource::Name() const { return standardInput ? "<stdin>" : file.string(); }

std::string GraphSource::Stem() const { return standardInput ? "stdin" : file.stem().string(); }

std::vector<GraphSource> ExpandGraphArguments(const std::vector<std::string>& arguments) {
  std::vector<GraphSource> sources;
  bool readsStandardInput = false;
  for (const std::string& argument : arguments) {
    if (argument == "-") {
      if (readsStandardInput) throw UsageError("'-' (standard input) can be given once.");
      readsStandardInput = true;
      sources.push_back({{}, true});
      continue;
    }
    std::error_code error;
    // With an error code, a path that does not exist counts as no folder instead of throwing, so
    // it passes as a file and is left to the load.
    if (!fs::is_directory(argument, error)) {
      sources.push_back({argument, false});
      continue;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(argument, error))
      if (entry.path().extension() == KGraphFile::kExtension && !entry.is_directory())
        files.push_back(entry.path());
    if (files.empty())
      throw UsageError("the folder " + argument + " holds no " + std::string(KGraphFile::kExtension) +
                       " file.");
    // Directory iteration has no fixed order. Sorting is per folder, so the arguments keep their
    // own order.
    std::ranges::sort(files);
    for (auto& file : files) sources.push_back({std::move(file), false});
  }
  return sources;
}

std::string ReadGraphText(const GraphSource& source, std::istream& in) {
  std::string text;
  char buffer[1 << 16];
  // The last read usually comes up short and sets the fail bit, so gcount decides whether its
  // bytes are kept: 70000 bytes arrive as 65536, then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Checked after each chunk, so an endless pipe is stopped at most one buffer past the limit.
    if (text.size() > KGraphFile::kMaxFileSize)
      throw Engine::FormatException(source.Name() + ": the input is larger than " +
                                    std::to_string(KGraphFile::kMaxFileSize >> 20) +
                                    " MiB, not a graph file.");
  }
  return text;
}

KGraphHost LoadGraphSource(const GraphSource& source, std::istream& in) {
  if (!source.standardInput) return KGraphHost::Load(source.file);
  return KGraphHost::Parse(ReadGraphText(source, in), source.Name());
}

}  // namespace Quorvel::Kiln::Cli
