#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::Kiln::Cli {

/// Loads each graph and reports its nodes, edges, the elements the load dropped and the nodes on
/// loops. Fails for a graph that does not load, lost elements or cannot execute because of a loop.
int Validate(const std::vector<std::filesystem::path>& graphs, std::ostream& out, std::ostream& err);

/// Loads the graph and stores it again, to `output` or else to `out`. Refuses when the load
/// dropped elements, so that rewriting a graph never loses part of it.
int Format(const std::filesystem::path& graph, const std::optional<std::filesystem::path>& output,
           std::ostream& out, std::ostream& err);

}  // namespace Quorvel::Kiln::Cli
