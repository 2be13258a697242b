#pragma once

#include <vector>

#include "engine/Guid.h"
#include "engine/JsonFields.h"

namespace Quorvel::Kiln {

class KGraph;
class KEditJournal;
class KAbstractTextureNode;

/// The editor's side of what a user marks on a node beyond its parameters: muting and a label.
namespace KNodeMarkEdit {

/// Adds to a node's state for the page: `muted`, `label` and `muteRefusal` (why it cannot be muted,
/// empty when it can).
void AddToState(KAbstractTextureNode& node, Engine::Json::Value& state);

/// Sets `muted` and `label` of a node an "AddNode" operation makes from the operation's members of
/// those names, when it has them (the page sends them to bring back a removed node).
void ApplyToNew(KAbstractTextureNode& node, const Engine::Json::Value& op);

/// Applies `op` when it is one of the mark operations: "SetMuted" {nodes, muted} mutes or unmutes
/// every listed node, refusing all of them when one cannot be muted; "SetLabel" {node, label}
/// names a node (an empty label takes the name away). Records what it changes in `journal` and the
/// nodes to run again in `changed`. Returns false for another operation; throws `KApiError` when
/// the operation is refused.
bool Apply(KGraph& graph, KEditJournal& journal, const Engine::Json::Value& op,
           std::vector<Engine::Guid>& changed);

}  // namespace KNodeMarkEdit

}  // namespace Quorvel::Kiln
