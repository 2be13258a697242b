#include "LoadReport.h"

#include <cctype>
#include <ostream>

namespace Quorvel::Kiln::Cli {

std::string Count(std::size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::vector<std::string> LostElementLines(const std::filesystem::path& file, const KGraphHost& loaded,
                                          std::string_view consequence) {
  std::vector<std::string> lines;
  const std::string sentence =
      static_cast<char>(std::toupper(consequence[0])) + std::string(consequence.substr(1)) + " without it.";
  for (const std::string& problem : loaded.Problems())
    lines.push_back(file.string() + ": " + problem + (problem.ends_with('.') ? " " : ". ") + sentence);
  // Edges to a node that failed are lost because of that node's problem, already reported.
  if (loaded.Problems().empty() && loaded.LostElements())
    lines.push_back(file.string() + ": " + Count(loaded.DroppedNodes(), "node") + " and " +
                    Count(loaded.DroppedEdges(), "edge") + " could not be loaded; " +
                    std::string(consequence) + " without them.");
  return lines;
}

void ReportLostElements(const std::filesystem::path& file, const KGraphHost& loaded,
                        std::string_view consequence, std::ostream& err) {
  for (const auto& line : LostElementLines(file, loaded, consequence)) err << "error: " << line << "\n";
}

}  // namespace Quorvel::Kiln::Cli
