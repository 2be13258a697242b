#pragma once

#include <cstddef>
#include <vector>

#include "KEditJournal.h"
#include "engine/Guid.h"
#include "engine/JsonFields.h"

namespace Quorvel::Kiln {

class KGraph;

/// One edit of the editor: a list of the graph core's operations applied all or nothing. Each
/// operation is an object with "op": "AddNode" {type, guid?, position?, parameters?}, "AddEdge"
/// {from {node, slot}, to {node, slot}, guid?}, "RemoveNodes" {nodes} (their edges go too),
/// "RemoveEdges" {edges}, "MoveNodes" {nodes, delta {x, y}}, "SetParameter" {node, name, value}
/// (through the kind's setter) or "SetGraph" {baseResolution {x, y}?, useHighPrecision?}, which
/// makes every node stale, and the template operations of `KTemplateEdit`. Nothing runs here.
class KGraphEdit {
 public:
  /// Operations one edit may carry.
  static constexpr std::size_t kMaxOperations = 4096;

  explicit KGraphEdit(KGraph& graph);

  /// Throws `KApiError` 400 when `operations` is not a list of operations, 413 when it is too long.
  static void CheckList(const Engine::Json::Value& operations);

  /// Applies every operation of a checked list in order. When one is refused, throws `KApiError`
  /// saying why, with the operations before it still applied: `RollBack` takes them back.
  void Apply(const Engine::Json::Value& operations);

  /// The nodes whose pictures the edit made stale and that are still in the graph, each once, in
  /// the order the edit changed them: where the run after the edit starts.
  std::vector<Engine::Guid> NodesToRun() const;
  /// Every node the edit changed, also those it removed again.
  const std::vector<Engine::Guid>& Changed() const { return changed_; }
  /// The nodes the edit removed, also those it added again.
  const std::vector<Engine::Guid>& Removed() const { return removed_; }

  /// Puts the graph back as it was before the edit.
  void RollBack() { journal_.RollBack(); }

 private:
  void ApplyOne(const Engine::Json::Value& op);

  KGraph& graph_;
  KEditJournal journal_;
  std::vector<Engine::Guid> changed_;
  std::vector<Engine::Guid> removed_;
};

}  // namespace Quorvel::Kiln
