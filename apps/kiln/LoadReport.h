#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "nodes/KGraphHost.h"

namespace Quorvel::Kiln::Cli {

/// For a command that refuses a graph that lost elements: the lines saying so, each naming the
/// graph (`name`, its file as given): one per problem of the load, ending with `consequence` ("not
/// rendering the graph"), or, when what was lost no problem names (edges to slots that do not
/// exist), one counting it and, when `name` is a file, one naming each such edge and its end.
std::vector<std::string> LostElementLines(std::string_view name, const KGraphHost& loaded,
                                          std::string_view consequence);
/// For a command that rewrites a graph: the lines saying which links the graph's instances lost
/// (their files changed), ending with `consequence`; empty when none were lost.
std::vector<std::string> LostInstanceLinkLines(std::string_view name, const KGraphHost& loaded,
                                               std::string_view consequence);
/// Writes `LostElementLines` to `err`, each as an "error: " line.
void ReportLostElements(std::string_view name, const KGraphHost& loaded, std::string_view consequence,
                        std::ostream& err);

}  // namespace Quorvel::Kiln::Cli
