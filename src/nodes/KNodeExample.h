#pragma once

#include <memory>

#include "graph/KGraph.h"
#include "graph/KTypeRegistry.h"

namespace Quorvel::Kiln {

class KAbstractTextureNode;
class KOutputNode;

/// A small graph that shows what a node kind does, for its documentation picture and its golden
/// test picture: a node of the kind with default parameters, its first input reading the built-in
/// colour picture (resources/Kiln/Samples/Colors) and its other inputs, and Gray ones, the gray
/// pattern (Mask), its main output going through an Output node. Kinds that load something load
/// the samples.
struct KNodeExample {
  KNodeExample(const KNodeKind& kind, int size, bool highPrecision = false);

  std::shared_ptr<KGraph> graph;
  std::shared_ptr<KAbstractTextureNode> node;
  /// The node itself when it is an Output node.
  std::shared_ptr<KOutputNode> output;
};

}  // namespace Quorvel::Kiln
