#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "nodes/KGraphHost.h"

namespace Quorvel::Kiln::Cli {

/// For a command that refuses a graph that lost elements: one "error: <file>: " line on `err` per
/// problem of the load, each ending with `consequence` ("not rendering the graph"), or, when what
/// was lost no problem names (edges to slots that do not exist), one line counting it.
void ReportLostElements(const std::filesystem::path& file, const KGraphHost& loaded,
                        std::string_view consequence, std::ostream& err);
/// The lines `ReportLostElements` writes, without their "error: ".
std::vector<std::string> LostElementLines(const std::filesystem::path& file, const KGraphHost& loaded,
                                          std::string_view consequence);

/// "1 node", "2 edges".
std::string Count(std::size_t n, const char* noun);

}  // namespace Quorvel::Kiln::Cli
