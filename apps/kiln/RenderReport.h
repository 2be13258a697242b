#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/JsonFields.h"
#include "graph/KAbstractTextureNode.h"

namespace Quorvel::Kiln::Cli {

class Diagnostics;

/// One image file a render wrote.
struct WrittenFile {
  std::filesystem::path path;
  std::string graph;
  std::string outputId;
  /// "none", "albedo", "height" or "normal".
  std::string usage;
  int width = 0;
  int height = 0;
  /// "png", "jpg", "exr" or "tga".
  std::string format;
  /// "8", "16", "16f" or "32f".
  std::string depth;
  std::uintmax_t bytes = 0;
};

/// One run of a node, as the execution observers saw it.
struct NodeTime {
  std::string guid;
  std::string kind;
  std::string title;
  /// The observers' time of the node's `Execute`, upstream runs it pulled included, and without them.
  float ms = 0;
  float selfMs = 0;
};

/// What a render did with one graph.
struct GraphReport {
  std::string graph;
  bool rendered = false;
  std::vector<NodeTime> nodes;
};

/// Listens to every node execution while it lives and records each run in order. Made only when
/// a report is asked for, so that a plain render has no observer to call.
class ExecutionTimes {
 public:
  ExecutionTimes();
  ~ExecutionTimes();
  ExecutionTimes(const ExecutionTimes&) = delete;
  ExecutionTimes& operator=(const ExecutionTimes&) = delete;

  /// The runs recorded since the last call, in the order they finished.
  std::vector<NodeTime> Take();

 private:
  struct Open {
    float pulledMs = 0;
  };
  std::vector<Open> open_;
  std::vector<NodeTime> finished_;
  KAbstractTextureNode::NodeExecutionCallback before_, after_;
};

/// The report document: {"files": [...], "graphs": [...], "warnings": [...], "errors": [...]}
/// (documented in docs/cli.md).
Engine::Json::Value ReportJson(const std::vector<WrittenFile>& files, const std::vector<GraphReport>& graphs,
                               const Diagnostics& diagnostics);

}  // namespace Quorvel::Kiln::Cli
