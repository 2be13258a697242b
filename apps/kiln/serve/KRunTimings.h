#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/Guid.h"
#include "engine/JsonFields.h"
#include "graph/KExecutionMetadata.h"

namespace Quorvel::Kiln {

/// What the node execution observers reported of the graph's runs: each node's last time,
/// resolution and format with a picture version that changes whenever the node draws, and the
/// last run's wall time and nodes in the order they finished.
class KRunTimings {
 public:
  /// Runs `execution` with the observers recording; returns the nodes that ran. A run that
  /// throws keeps what its nodes reported and leaves the last run as it was.
  std::vector<Engine::Guid> Observe(const std::function<void()>& execution);

  /// 0 for a node that has not drawn.
  std::uint64_t PictureVersion(const Engine::Guid& node) const;
  double Milliseconds(const Engine::Guid& node) const;

  /// Drops the records of removed nodes.
  void Forget(const std::vector<Engine::Guid>& nodes);
  /// Drops every record, for a graph read anew; picture versions keep counting up.
  void Clear();

  /// The last run: {totalMs, nodes [{guid, ms, resolution {x, y}, format}]}.
  Engine::Json::Value Json() const;

 private:
  struct NodeRun {
    KExecutionMetadata metadata;
    std::uint64_t pictureVersion = 0;
  };

  std::unordered_map<Engine::Guid, NodeRun> runs_;
  std::uint64_t pictureCounter_ = 0;
  std::vector<Engine::Guid> lastRun_;
  double lastRunMs_ = 0;
};

}  // namespace Quorvel::Kiln
