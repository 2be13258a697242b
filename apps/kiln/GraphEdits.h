#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graph/KNodeDescription.h"
#include "host/KHost.h"

namespace Quorvel::Kiln {
class KGraph;
class KAbstractTextureNode;
}  // namespace Quorvel::Kiln

namespace Quorvel::Kiln::Cli {

/// One `--set TARGET.PARAM=VALUE`, or `--set NAME=VALUE` for an exposed parameter.
struct ParameterAssignment {
  /// The whole argument, to name it in errors.
  std::string text;
  /// The node target, or the exposed parameter's name.
  std::string target;
  /// Empty for an exposed parameter.
  std::string parameter;
  std::string value;
};

/// Splits "TARGET.PARAM=VALUE" at the first '=' and, left of it, at the last '.'; "NAME=VALUE"
/// at the '='. Throws `UsageError` when a part is missing.
ParameterAssignment ParseAssignment(std::string_view text);

/// The node `target` names in the graph, as a host names it (`Host::FindNode`): its GUID, a prefix
/// of at least 4 characters of exactly one node's GUID, the class ("KInvertNode", "InvertNode" or
/// "Invert") or title of the one node of that kind, or an Output's id. Throws `UsageError` saying
/// why when it names none or several.
std::shared_ptr<KAbstractTextureNode> FindTarget(KGraph& graph, std::string_view target);

/// Sets each parameter through the node's own setter (`SetParameter`), or each exposed one through
/// its bound fields' (`ResolveSetTarget`), in order. Throws `UsageError` naming the argument for an
/// unknown target or parameter or a value of the wrong form; the graph keeps the assignments made
/// before it.
void ApplyAssignments(KGraph& graph, const std::vector<ParameterAssignment>& assignments);

/// `--seed` offsets the seeds as a host's seed does.
using Host::IsSeedParameter;
using Host::OffsetSeeds;

}  // namespace Quorvel::Kiln::Cli
