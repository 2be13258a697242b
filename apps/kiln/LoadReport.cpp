#include "LoadReport.h"

#include <cctype>
#include <ostream>

namespace Quorvel::Kiln::Cli {

std::string Count(std::size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

void ReportLostElements(const std::filesystem::path& file, const KGraphHost& loaded,
                        std::string_view consequence, std::ostream& err) {
  for (const std::string& problem : loaded.Problems())
    err << "error: " << file.string() << ": " << problem << (problem.ends_with('.') ? " " : ". ")
        << static_cast<char>(std::toupper(consequence[0])) << consequence.substr(1) << " without it.\n";
  // Edges to a node that failed are lost because of that node's problem, already reported.
  if (loaded.Problems().empty() && loaded.LostElements())
    err << "error: " << file.string() << ": " << Count(loaded.DroppedNodes(), "node") << " and "
        << Count(loaded.DroppedEdges(), "edge") << " could not be loaded; " << consequence
        << " without them.\n";
}

}  // namespace Quorvel::Kiln::Cli
