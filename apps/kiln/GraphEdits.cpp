#include "GraphEdits.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

bool IsSeedParameter(const KParameterDescription& p) {
  return p.type == "int" && (p.name == "seed" || p.name.ends_with("Seed") || p.name.ends_with("seed"));
}

void OffsetSeeds(KGraph& graph, long long offset) {
  if (offset == 0) return;
  for (const auto& node : graph.GraphData()->Nodes()) {
    const Engine::Json::Value current = CurrentValues(*node);
    for (const KParameterDescription& p : DescribeNode(*node).parameters) {
      if (!IsSeedParameter(p) || !current[p.name].is_number_integer()) continue;
      const long long min =
          p.min ? static_cast<long long>(std::ceil(*p.min)) : std::numeric_limits<int>::min();
      const long long max =
          p.max ? static_cast<long long>(std::floor(*p.max)) : std::numeric_limits<int>::max();
      if (max < min) continue;
      const long long span = max - min + 1;
      const long long stored = std::clamp(current[p.name].get<long long>(), min, max);
      // Kept within the range by wrapping rather than clamping, so that no two offsets of a
      // ranged seed collapse onto its bound.
      const long long shifted = min + (((stored - min + offset % span) % span) + span) % span;
      SetParameter(*node, p.name, Engine::Json::Value(shifted));
    }
  }
}

}  // namespace Quorvel::Kiln::Cli
