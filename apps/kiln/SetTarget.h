#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/JsonFields.h"
#include "graph/KNodeDescription.h"
#include "nodes/graphs/KGraphTemplate.h"

namespace Quorvel::Kiln {
class KGraph;
class KAbstractTextureNode;
}  // namespace Quorvel::Kiln

namespace Quorvel::Kiln::Cli {

/// What a `--set` (or a sweep, or a preset) sets in one graph: an exposed parameter, or one
/// parameter of one node.
struct SetTarget {
  /// The exposed parameter, when the target names one.
  std::optional<KExposedParameter> exposed;
  /// Otherwise the node and its parameter, or, for a Graph Instance, one its inner graph exposes
  /// (set as the instance's value of that name).
  std::shared_ptr<KAbstractTextureNode> node;
  bool instanceValue = false;
  /// The parameter as the user's text is read: the node's, or the exposed parameter's first field.
  KParameterDescription parameter;

  /// "exposed parameter 'mortar'" or "Solid Color 0f8fad5b-... 'color'", for messages.
  std::string Label() const;
  /// Sets the stored form `value` through the bound fields' or the node's setter. Throws
  /// `Engine::FormatException` for a value of the wrong shape.
  void Set(KGraph& graph, const Engine::Json::Value& value) const;
  /// Sets the value typed as `text` (see `ParseParameterText`). Throws as `Set` does.
  void SetText(KGraph& graph, std::string_view text) const;
};

/// The target `target` names in `graph`: "NAME", an exposed parameter, or "NODE.PARAM", a node as
/// `FindTarget` finds it and one of its parameters (for a Graph Instance, also one of the inner
/// graph's exposed parameters). Throws `UsageError` saying why it names
/// nothing: an unknown name or parameter, or a name that is both an exposed parameter and a node
/// target, or names a node but no parameter (either asks for the node form NODE.PARAM).
SetTarget ResolveSetTarget(KGraph& graph, std::string_view target);

/// The one node `name` names as a node target (`FindTarget`), or null.
std::shared_ptr<KAbstractTextureNode> NodeNamed(KGraph& graph, std::string_view name);

}  // namespace Quorvel::Kiln::Cli
