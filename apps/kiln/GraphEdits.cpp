#include "GraphEdits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "CliOptions.h"
#include "ParameterText.h"
#include "SetTarget.h"
#include "engine/Exceptions.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/KNodeLibrary.h"

namespace Quorvel::Kiln::Cli {

namespace {

constexpr std::size_t kMinGuidPrefix = 4;

bool NamesKind(const KAbstractTextureNode& node, std::string_view target) {
  return KNodeLibrary::Names(node.ClassName(), node.Descriptor().title, target);
}

bool IsGuidText(std::string_view text) {
  return std::ranges::all_of(text, [](unsigned char c) { return std::isxdigit(c) || c == '-'; });
}

std::string Label(const KAbstractTextureNode& node) {
  return std::string(node.Descriptor().title) + " " + node.GUID().ToString();
}

std::string Names(const std::vector<std::shared_ptr<KAbstractTextureNode>>& nodes) {
  std::string names;
  for (const auto& node : nodes) names += (names.empty() ? "" : ", ") + Label(*node);
  return names;
}

}  // namespace

ParameterAssignment ParseAssignment(std::string_view text) {
  const auto equals = text.find('=');
  const std::string_view left = text.substr(0, equals);
  const auto dot = left.rfind('.');
  if (equals == std::string_view::npos || left.empty() || dot == 0 ||
      (dot != std::string_view::npos && dot + 1 == left.size()))
    throw UsageError(
        "--set " + std::string(text) +
        ": expected TARGET.PARAMETER=VALUE, e.g. Invert.opacity=0.5, or NAME=VALUE for a parameter "
        "the graph exposes.");
  if (dot == std::string_view::npos)
    return {std::string(text), std::string(left), {}, std::string(text.substr(equals + 1))};
  return {std::string(text), std::string(left.substr(0, dot)), std::string(left.substr(dot + 1)),
          std::string(text.substr(equals + 1))};
}

std::shared_ptr<KAbstractTextureNode> FindTarget(KGraph& graph, std::string_view target) {
  const auto& nodes = graph.GraphData()->Nodes();
  std::vector<std::shared_ptr<KAbstractTextureNode>> byGuid, byKind;
  std::string lower(target);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& node : nodes) {
    const std::string guid = node->GUID().ToString();
    if (guid == lower) return node;
    if (lower.size() >= kMinGuidPrefix && IsGuidText(lower) && guid.starts_with(lower))
      byGuid.push_back(node);
    if (NamesKind(*node, target)) byKind.push_back(node);
  }
  if (byGuid.size() + byKind.size() == 1) return byGuid.empty() ? byKind[0] : byGuid[0];
  if (byGuid.empty() && byKind.empty())
    throw UsageError("no node of the graph is '" + std::string(target) +
                     "' (a GUID, a GUID prefix of 4 or more characters, or the class or title of a kind "
                     "the graph holds once).");
  std::vector<std::shared_ptr<KAbstractTextureNode>> all = byGuid;
  all.insert(all.end(), byKind.begin(), byKind.end());
  throw UsageError("'" + std::string(target) + "' names " + std::to_string(all.size()) +
                   " nodes of the graph (" + Names(all) + "); name one by its GUID.");
}

void ApplyAssignments(KGraph& graph, const std::vector<ParameterAssignment>& assignments) {
  for (const ParameterAssignment& a : assignments) {
    const std::string where = "--set " + a.text + ": ";
    std::optional<SetTarget> target;
    try {
      target = ResolveSetTarget(graph, a.parameter.empty() ? a.target : a.target + "." + a.parameter);
    } catch (const UsageError& e) {
      throw UsageError(where + e.what());
    }
    try {
      target->SetText(graph, a.value);
    } catch (const Engine::FormatException& e) {
      throw UsageError(where + target->Label() + ": " + e.what());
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
