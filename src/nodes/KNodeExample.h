#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/JsonFields.h"
#include "graph/KGraph.h"
#include "graph/KTypeRegistry.h"

namespace Quorvel::Kiln {

class KAbstractTextureNode;
class KOutputNode;

/// The parameter values a `KNodeExample` draws its node with.
enum class KExampleValues {
  /// A new node's: the golden test pictures keep these, so a new example value never moves them.
  Defaults,
  /// Every row's `.example` set through the kind's setter, the rest at their defaults: what the
  /// documentation picture shows.
  Examples,
};

/// A small graph that shows what a node kind does, for its documentation picture and its golden
/// test picture: a node of the kind, its first input reading the built-in colour picture
/// (resources/Kiln/Samples/Colors) and its other inputs, and Gray ones, the gray pattern (Mask),
/// its main output going through an Output node (left unlinked for a kind with no output). Kinds
/// that load something load the samples.
struct KNodeExample {
  static constexpr std::string_view kColorsSample = "Resources/Kiln/Samples/Colors";
  static constexpr std::string_view kMaskSample = "Resources/Kiln/Samples/Mask";

  /// Throws what the kind's setter throws for an example value it refuses.
  KNodeExample(const KNodeKind& kind, int size, bool highPrecision = false,
               KExampleValues values = KExampleValues::Defaults);

  std::shared_ptr<KGraph> graph;
  std::shared_ptr<KAbstractTextureNode> node;
  /// The node itself when it is an Output node.
  std::shared_ptr<KOutputNode> output;
  /// The parameters the example gives values other than a new node's (the samples a loading kind
  /// reads, the example values), by stored key in stored form, as the node keeps them.
  Engine::Json::Value setValues = Engine::Json::Value::object();
  /// The sample each input slot of the node reads (`kColorsSample` or `kMaskSample`), in slot order.
  std::vector<std::string> inputSamples;
};

}  // namespace Quorvel::Kiln
