#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/JsonFields.h"

namespace Quorvel::Kiln {
class KGraph;
}

namespace Quorvel::Kiln::Cli {

/// What `kiln validate` warns of in a graph that loads: stored members that no field of their
/// class reads (a misspelt "colour"), edges whose ends name slots of the wrong direction, Output
/// nodes that share an id, and Load Texture paths that no resource root resolves. `stored` is the
/// graph file's document, in either layout.
std::vector<std::string> GraphWarnings(const Engine::Json::Value& stored, KGraph& graph);

/// One line for each edge of `stored` that the load left out for an end naming a node the graph
/// does not hold or a slot its node lacks: "edge <GUID>: its <end> end names ...". Edges whose
/// node failed to load are left to that node's own problem.
std::vector<std::string> LostEdgeLines(const Engine::Json::Value& stored, KGraph& graph);

}  // namespace Quorvel::Kiln::Cli
