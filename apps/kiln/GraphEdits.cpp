/*
 * Turns `--set` arguments into changes of a loaded graph. ParseAssignment only splits the text and
 * needs no graph; ApplyAssignments then looks up each target and sets its value. Lookup and value
 * errors are rethrown as UsageError with the argument's text in front.
 */
#include "GraphEdits.h"

#include <algorithm>

#include "CliOptions.h"
#include "ParameterText.h"
#include "SetTarget.h"
#include "engine/Exceptions.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "host/KHost.h"

namespace Quorvel::Kiln::Cli {

ParameterAssignment ParseAssignment(std::string_view text) {
  const auto equals = text.find('=');
  const std::string_view left = text.substr(0, equals);
  const auto dot = left.rfind('.');
  // An empty value is allowed, but an empty target or parameter is not. "a.b.c=1=2" gives the
  // target "a.b", the parameter "c" and the value "1=2".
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
  try {
    return Host::FindNode(graph, target);
  } catch (const Engine::ArgumentException& e) {
    throw UsageError(e.what());
  }
}

void ApplyAssignments(KGraph& graph, const std::vector<ParameterAssignment>& assignments) {
  for (const ParameterAssignment& a : assignments) {
    const std::string where = "--set " + a.text + ": ";
    std::optional<SetTarget> target;
    try {
      // Each target is looked up just before it is set, so it is sought in the graph as the
      // earlier assignments left it.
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

}  // namespace Quorvel::Kiln::Cli
