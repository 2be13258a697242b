#pragma once

#include <vector>

#include "engine/Guid.h"
#include "engine/JsonFields.h"

namespace Quorvel::Kiln {

class KGraph;
class KEditJournal;
class KAbstractTextureNode;

/// The editor's side of graph templates: what the page shows of exposed parameters and instances,
/// and the edit operations that change them.
namespace KTemplateEdit {

/// The graph's exposed parameters: [{name, label, group, text, value, parameter}], `parameter`
/// being the first bound field's description (type, range, members) and `value` what it holds.
Engine::Json::Value ExposedJson(KGraph& graph);

/// What the page shows of a Graph Instance beside its stored fields: {graph (the inner file
/// relative to the outer graph's folder; absent when it lies elsewhere), problem, parameters (as
/// `ExposedJson`, `value` the instance's own or the inner default)}. Null for another kind.
Engine::Json::Value InstanceJson(KAbstractTextureNode& node);

/// Applies `op` when it is one of the template operations: "Expose" {node, field, name} binds a
/// field to a new or existing exposed parameter, "Unexpose" {node, field, name} takes that binding
/// back (and the parameter with its last binding), "SetExposed" {name, value} sets an exposed
/// parameter (every bound field through its setter), "SetInstanceValue" {node, name, value} sets
/// (or with a null value clears) an instance's value. Records what it changes in `journal` and the
/// nodes to run again in `changed`. Returns false for another operation; throws `KApiError` when
/// the operation is refused.
bool Apply(KGraph& graph, KEditJournal& journal, const Engine::Json::Value& op,
           std::vector<Engine::Guid>& changed);

}  // namespace KTemplateEdit

}  // namespace Quorvel::Kiln
