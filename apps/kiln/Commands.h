#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "engine/Math.h"
#include "graph/KGraphFile.h"

namespace Quorvel::Kiln::Cli {

/// Loads each graph and reports its nodes, edges, the elements the load dropped, the nodes on
/// loops, and as warnings what `GraphWarnings` finds. Fails for a graph that does not load, lost
/// elements or cannot execute because of a loop, and when `strict`, for a warning.
int Validate(const std::vector<std::filesystem::path>& graphs, bool strict, std::ostream& out,
             std::ostream& err);

/// Loads the graph (from `in` for "-") and stores it again in `layout`, to `output` or else to
/// `out`. Refuses when the load dropped elements, so that rewriting a graph never loses part of it.
int Format(const std::filesystem::path& graph, const std::optional<std::filesystem::path>& output,
           KGraphLayout layout, std::istream& in, std::ostream& out, std::ostream& err);

/// What `kiln render` was asked to do.
struct RenderOptions {
  /// Graph files, folders of them, and "-" for standard input.
  std::vector<std::string> graphs;
  /// Where the images go; empty for the current folder. Made when missing.
  std::filesystem::path outputDir;
  /// "png", "jpg", "exr" or "tga".
  std::string format = "png";
  /// Replaces each graph's stored base resolution for this run.
  std::optional<Engine::Vector2Int> resolution;
  /// Replaces each graph's stored precision for this run.
  std::optional<bool> highPrecision;
  /// Searched for resources before the folder "Resources" beside each graph and the built-in one.
  std::vector<std::filesystem::path> resourceRoots;
  /// TARGET.PARAM=VALUE or NAME=VALUE (an exposed parameter), applied in order through each
  /// node's setters, after the preset.
  std::vector<std::string> sets;
  /// A preset: a JSON object of exposed names (or TARGET.PARAM) and values, applied before `sets`.
  std::optional<std::filesystem::path> params;
  /// ID=FILE: the picture each Graph Input of that id is fed.
  std::vector<std::string> inputs;
  /// Added to every seed parameter (see `OffsetSeeds`).
  long long seed = 0;
  /// Only the Output nodes of these ids, and of this usage ("albedo", ...), when given.
  std::vector<std::string> outputs;
  std::optional<std::string> usage;
  /// The file name of each output below `outputDir` (see `NamePattern`).
  std::string namePattern = "{output}";
  /// DEPTH for every output, ID=DEPTH for one.
  std::vector<std::string> bitDepths;
  std::string exrCompression = "piz";
  int jpgQuality = 75;
  int pngLevel = 1;
  /// "json" for the report on standard output instead of the list of files, else the report's file.
  std::optional<std::string> report;
  Verbosity verbosity = Verbosity::Normal;
  /// Whether a batch shows a progress line on standard error.
  bool progress = false;
  /// Whether a Load Texture or Output To RT that finds no resource, or an --input picture that
  /// cannot be read, leaves the exit status alone.
  bool allowMissing = false;
  /// Sweeps and sharding (see `RenderJobs.h`): each graph is rendered once per seed of `seeds`
  /// (in place of `seed`) and per combination of the `sweeps`' values; `shard` ("I/N" or "auto",
  /// with `shardCount` for a Kubernetes Indexed Job) keeps every N-th job of that plan.
  std::optional<std::string> seeds;
  std::vector<std::string> sweeps;
  std::optional<std::string> shard;
  std::optional<std::size_t> shardCount;
  /// Whether a job whose files are all there and whole is left as it is.
  bool skipExisting = false;
  /// Whether to print the planned jobs as JSON lines instead of rendering them (`kiln plan`).
  bool planOnly = false;
};

/// Loads every graph, applies the options, plans every file (refusing, before anything is written,
/// names that two outputs share), then executes each graph once (only what the chosen outputs need
/// when some are left out) and saves its chosen Output nodes in node-list order, one line on `out`
/// per file written. A graph that does not load whole, has no Output node or fails to execute
/// writes nothing and makes the run fail with 1; the other graphs are still rendered. Options that
/// cannot be carried out (an unknown --set target or parameter, a depth the format cannot hold, a
/// name two files share) fail with 2 before anything is written.
int Render(const RenderOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

/// Describes each graph: resolution, precision, every node (GUID, kind, title, slots, parameters
/// with their values), the edges and the Output nodes (id, usage); readably, or as one JSON array
/// with an object per graph (the form docs/cli.md documents). `graphs` as for `RenderOptions`.
int Info(const std::vector<std::string>& graphs, bool json, std::istream& in, std::ostream& out,
         std::ostream& err);

/// What `kiln new` was asked for.
struct NewGraphOptions {
  /// Standard output without it.
  std::optional<std::filesystem::path> output;
  std::optional<Engine::Vector2Int> resolution;
  std::optional<bool> highPrecision;
  /// Whether the graph holds a Graph Parameters node.
  bool graphTemplate = false;
};

/// Writes an empty graph with the stored defaults of a new graph asset (512 x 512, high
/// precision), changed as asked, with a Graph Parameters node for a template. Refuses to replace
/// an existing file.
int NewGraph(const NewGraphOptions& options, std::ostream& out, std::ostream& err);

/// Writes the node reference into `dir`: for every kind `<Name>.md` (its descriptor, slots and
/// parameters) and `<Name>.png` (its example drawn at 128 x 128), and the index README.md.
int WriteNodeDocs(const std::filesystem::path& dir, std::ostream& out);

/// Lists every node kind of the node library as aligned columns (class, title, creation menu,
/// icon), or as a JSON array of their descriptions with slots and parameters. With `kindName` (a
/// class, title or stored type name) describes that one kind, readably or as one JSON object; an
/// unknown name is a usage error.
int ListNodes(const std::optional<std::string>& kindName, bool json, std::ostream& out, std::ostream& err);

}  // namespace Quorvel::Kiln::Cli
