#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace Quorvel::Kiln::Cli {

/// Loads each graph and reports its nodes, edges, the elements the load dropped and the nodes on
/// loops. Fails for a graph that does not load, lost elements or cannot execute because of a loop.
int Validate(const std::vector<std::filesystem::path>& graphs, std::ostream& out, std::ostream& err);

/// Loads the graph and stores it again, to `output` or else to `out`. Refuses when the load
/// dropped elements, so that rewriting a graph never loses part of it.
int Format(const std::filesystem::path& graph, const std::optional<std::filesystem::path>& output,
           std::ostream& out, std::ostream& err);

/// What `kiln render` was asked to do.
struct RenderOptions {
  std::vector<std::filesystem::path> graphs;
  /// Where the images go; empty for the current folder. Made when missing.
  std::filesystem::path outputDir;
  /// "png", "jpg", "exr" or "tga".
  std::string format = "png";
  /// Replaces each graph's stored base resolution for this run, through its clamping setter.
  std::optional<Engine::Vector2Int> resolution;
  /// Replaces each graph's stored precision for this run.
  std::optional<bool> highPrecision;
  /// Searched for resources before the folder "Resources" beside each graph and the built-in one.
  std::vector<std::filesystem::path> resourceRoots;
};

/// Loads each graph, executes it once and saves every Output node, in node-list order, as
/// `outputDir`/<output id>.<format>, one line on `out` per file written. A graph that does not load
/// whole, has no Output node, has output ids that are not plain file names or that collide, or
/// fails to execute writes nothing and makes the run fail; the other graphs are still rendered.
int Render(const RenderOptions& options, std::ostream& out, std::ostream& err);

/// Writes the node reference into `dir`: for every kind `<Name>.md` (its descriptor, slots and
/// parameters) and `<Name>.png` (its example drawn at 128 x 128), and the index README.md.
int WriteNodeDocs(const std::filesystem::path& dir, std::ostream& out);

/// Lists every node kind of the node library as aligned columns (class, title, creation menu,
/// icon), or as a JSON array of their descriptions with slots and parameters. With `kindName` (a
/// class, title or stored type name) describes that one kind, readably or as one JSON object; an
/// unknown name is a usage error.
int ListNodes(const std::optional<std::string>& kindName, bool json, std::ostream& out, std::ostream& err);

}  // namespace Quorvel::Kiln::Cli
