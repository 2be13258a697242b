#pragma once

#include <cstdint>
#include <string>

#include "engine/JsonFields.h"

namespace Quorvel::Kiln {

class KGraph;
class KRunTimings;

/// What the editor shows of an open graph besides the graph itself.
struct KGraphStateHeader {
  const std::string& name;
  std::uint64_t version;
  bool unsaved;
  /// Empty for none.
  const std::string& error;
};

/// The graph as the editor shows it: settings, nodes with their parameters, edges, and the
/// picture version and time of every node. The one serialisation of the whole graph an edit makes.
Engine::Json::Value GraphState(const KGraphStateHeader& header, KGraph& graph, const KRunTimings& runs);

}  // namespace Quorvel::Kiln
