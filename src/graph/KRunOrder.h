#pragma once

#include <vector>

#include "graph/KGraphData.h"

namespace Quorvel::Kiln {

class KGraphContext;

/// The order a run for results takes through its dirty nodes: every node after its dirty inputs,
/// and among the orders that allows, one that keeps few textures alive at once, whatever order the
/// file lists the nodes in. Walking back from the nodes nothing in the run reads, each node's
/// inputs are run one whole branch at a time, the branch that needs the most textures at its peak
/// first (the Sethi-Ullman order of register allocation): a finished branch holds one texture
/// while the others run, so running the hungriest branch first keeps the peak lowest.
class KRunOrder {
 public:
  /// The dirty nodes of `context`, each after the dirty nodes that feed it.
  static std::vector<KGraphData::NodePtr> Plan(const KGraphContext& context, const KGraphData& data);
};

}  // namespace Quorvel::Kiln
