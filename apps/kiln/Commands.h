#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace Quorvel::Kiln::Cli {

struct RenderOptions {
  std::vector<std::filesystem::path> graphs;
  std::filesystem::path outputDir = ".";
  /// png, jpg, exr or tga.
  std::string format = "png";
  /// Replaces each graph's stored base resolution for this run.
  std::optional<Engine::Vector2Int> resolution;
  /// Replaces each graph's stored precision flag for this run.
  std::optional<bool> highPrecision;
  /// Searched for resources before the folder beside each graph.
  std::vector<std::filesystem::path> resourceRoots;
};

/// Saves every Output node of each graph to `outputDir`/<output id>.<format>, printing each file.
int Render(const RenderOptions& options, std::ostream& out, std::ostream& err);

/// Loads each graph and reports its nodes, edges, the elements the load dropped and the nodes on
/// loops. Fails for a graph that does not load, lost elements or cannot execute because of a loop.
int Validate(const std::vector<std::filesystem::path>& graphs, std::ostream& out, std::ostream& err);

/// Loads the graph and stores it again, to `output` or else to `out`. Refuses when the load
/// dropped elements, so that rewriting a graph never loses part of it.
int Format(const std::filesystem::path& graph, const std::optional<std::filesystem::path>& output,
           std::ostream& out, std::ostream& err);

/// Lists every node kind: class, title, creation menu and icon, as a table or as JSON.
int ListNodes(bool json, std::ostream& out);

}  // namespace Quorvel::Kiln::Cli
