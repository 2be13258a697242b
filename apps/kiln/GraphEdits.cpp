#include "GraphEdits.h"

#include <algorithm>

#include "CliOptions.h"
#include "ParameterText.h"
#include "engine/Exceptions.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "host/KHost.h"

namespace Quorvel::Kiln::Cli {

namespace {

std::string Label(const KAbstractTextureNode& node) {
  return std::string(node.Descriptor().title) + " " + node.GUID().ToString();
}

}  // namespace

ParameterAssignment ParseAssignment(std::string_view text) {
  const auto equals = text.find('=');
  const std::string_view left = text.substr(0, equals);
  const auto dot = left.rfind('.');
  if (equals == std::string_view::npos || dot == std::string_view::npos || dot == 0 || dot + 1 == left.size())
    throw UsageError("--set " + std::string(text) +
                     ": expected TARGET.PARAMETER=VALUE, e.g. Invert.opacity=0.5.");
  return {std::string(text), std::string(left.substr(0, dot)), std::string(left.substr(dot + 1)),
          std::string(text.substr(equals + 1))};
}

std::shared_ptr<KAbstractTextureNode> FindTarget(KGraph& graph, std::string_view target) {
  try {
    return Host::FindNode(graph, target);
  } catch (const Engine::ArgumentException& e) {
    throw UsageError(e.what());
  }
}

void ApplyAssignments(KGraph& graph, const std::vector<ParameterAssignment>& assignments) {
  for (const ParameterAssignment& a : assignments) {
    const std::string where = "--set " + a.text + ": ";
    std::shared_ptr<KAbstractTextureNode> node;
    try {
      node = FindTarget(graph, a.target);
    } catch (const UsageError& e) {
      throw UsageError(where + e.what());
    }
    const auto parameters = DescribeNode(*node).parameters;
    const auto found = std::ranges::find_if(
        parameters, [&](const KParameterDescription& p) { return p.name == a.parameter; });
    if (found == parameters.end()) {
      std::string names;
      for (const auto& p : parameters) names += (names.empty() ? "" : ", ") + p.name;
      throw UsageError(where + Label(*node) + " has no parameter '" + a.parameter + "'" +
                       (names.empty() ? std::string("; it has none.") : "; its parameters: " + names + "."));
    }
    try {
      SetParameter(*node, a.parameter, ParseParameterText(*found, a.value));
    } catch (const Engine::FormatException& e) {
      throw UsageError(where + Label(*node) + " '" + a.parameter + "': " + e.what());
    }
  }
}

}  // namespace Quorvel::Kiln::Cli
