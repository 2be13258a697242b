/*
 * Words what a load had to leave out, for commands to print or pass on. LostElementLines and
 * LostInstanceLinkLines only build lines, without the "error: " prefix, and ReportLostElements
 * adds it for the first kind.
 */
#include "LoadReport.h"

#include <cctype>
#include <filesystem>
#include <ostream>

#include "Diagnostics.h"
#include "GraphChecks.h"
#include "engine/FileSystem.h"

namespace Quorvel::Kiln::Cli {

std::vector<std::string> LostElementLines(std::string_view name, const KGraphHost& loaded,
                                          std::string_view consequence) {
  std::vector<std::string> lines;
  const std::string graph(name);
  // "not rendering the graph" becomes "Not rendering the graph without it." The first character is
  // read unchecked, so the consequence must not be empty.
  const std::string sentence =
      static_cast<char>(std::toupper(consequence[0])) + std::string(consequence.substr(1)) + " without it.";
  for (const std::string& problem : loaded.Problems())
    lines.push_back(graph + ": " + OneLine(problem) + (problem.ends_with('.') ? " " : ". ") + sentence);
  // Edges to a node that failed are lost because of that node's problem, already reported.
  if (loaded.Problems().empty() && loaded.LostElements()) {
    lines.push_back(graph + ": " + Count(loaded.DroppedNodes(), "node") + " and " +
                    Count(loaded.DroppedEdges(), "edge") + " could not be loaded; " +
                    std::string(consequence) + " without them.");
    // The load drops such edges without a word; the stored file still says which they were.
    std::error_code error;
    // A name such as "<stdin>" is normally no file, so only the count is given. The details are
    // extra: if the file cannot be read or parsed again, the exception is dropped and the line
    // above still stands.
    if (std::filesystem::is_regular_file(graph, error)) try {
        const auto stored = Engine::Json::Parse(Engine::File::ReadAllText(graph));
        for (const std::string& line : LostEdgeLines(stored, loaded.Graph()))
          lines.push_back(graph + ": " + line);
      } catch (const std::exception&) {
      }
  }
  return lines;
}

std::vector<std::string> LostInstanceLinkLines(std::string_view name, const KGraphHost& loaded,
                                               std::string_view consequence) {
  std::vector<std::string> lines;
  for (const std::string& link : loaded.LostInstanceLinks()) lines.push_back(std::string(name) + ": " + link);
  // The closing line is added only after at least one link, so an empty result keeps meaning that
  // nothing was lost.
  if (!lines.empty())
    lines.push_back(std::string(name) + ": the files of its Graph Instances changed; " +
                    std::string(consequence) + " without these links.");
  return lines;
}

void ReportLostElements(std::string_view name, const KGraphHost& loaded, std::string_view consequence,
                        std::ostream& err) {
  for (const auto& line : LostElementLines(name, loaded, consequence)) err << "error: " << line << "\n";
}

}  // namespace Quorvel::Kiln::Cli
