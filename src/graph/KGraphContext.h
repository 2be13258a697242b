#pragma once

#include <memory>
#include <memory_resource>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Guid.h"
#include "graph/KRenderTextureRequest.h"
#include "graph/KSlot.h"
#include "graph/KSlotReference.h"

namespace Engine {
class RenderTexture;
}

namespace Quorvel::Kiln {

class KAbstractTextureNode;
class KGraph;
class KGraphData;

/// One execution's view of a graph: which output feeds each input and which inputs each output
/// feeds, and which nodes still have to run.
/// Copies share the tables, so a node that receives a copy pulls and marks in the same execution.
/// The tables live in one arena per context: they are built and dropped whole, once per execution.
class KGraphContext {
 public:
  using InputLinkTable = std::pmr::unordered_map<KSlotReference, KSlotReference>;
  using OutputLinkTable = std::pmr::unordered_map<KSlotReference, std::pmr::vector<KSlotReference>>;

  /// Builds both link tables from the edges whose two slots resolve. Throws the duplicate-key
  /// `ArgumentException` when two of them enter one input slot.
  static KGraphContext Create(KGraph& graph);

  /// Input slot to the output slot feeding it, over the edges of `data` whose slots resolve (the
  /// input slot is looked up first). Throws the duplicate-key `ArgumentException` when two
  /// resolvable edges enter one input slot.
  static InputLinkTable MakeInputLinks(const KGraphData& data,
                                       std::pmr::memory_resource* memory = std::pmr::get_default_resource());

  void BuildInputLinks();
  void BuildOutputLinks();

  /// The output feeding `inputSlot`, or the default reference (empty GUID, slot 0) when unlinked.
  KSlotReference GetInputLink(const KSlotReference& inputSlot) const;
  /// The inputs `outputSlot` feeds, in edge-list order; empty when it feeds none.
  std::span<const KSlotReference> GetOutputLinks(const KSlotReference& outputSlot) const;
  /// The texture behind an input: runs the upstream node first when it is still dirty. Null when
  /// the input is unlinked, its node is gone, or that output has never been drawn.
  std::shared_ptr<Engine::RenderTexture> GetInputTexture(const KSlotReference& inputSlot);
  /// The slot a reference names, or null.
  std::shared_ptr<KSlot> GetSlot(const KSlotReference& slotRef) const;

  /// Runs a dirty node through its execution wrapper and marks it clean; in a run for results
  /// (`KGraph::ExecuteForResults`) it then hands back the inputs' textures that nothing else reads.
  void RunNode(KAbstractTextureNode& node);

  void MarkAllNodesDirty();
  /// Marks the node and every node downstream of it; nothing is made clean.
  void MarkNodeDirtyRecursive(const Engine::Guid& startNodeGuid);
  void SetNodeDirtyState(const Engine::Guid& guid, bool isDirty);
  bool IsNodeDirty(const Engine::Guid& guid) const;

  /// Whether any node lies on a loop of links (a self-link included). One pass over nodes and links.
  bool HasConnectionLoop() const;
  /// Whether a path of links leads from the node back to itself; false for an unknown GUID.
  bool HasConnectionLoop(const Engine::Guid& nodeGuid) const;
  /// Whether a loop can be reached by following links downstream from any of the start nodes:
  /// exactly the loops that marking those nodes dirty would let a node pull itself through.
  bool HasConnectionLoopDownstreamOf(const std::vector<Engine::Guid>& startNodeGuids) const;

  /// The graph's target settings (see `KGraph::Targets`).
  KTargetSettings Targets() const;
  /// The pooled render texture a node draws `slot` into (see `KGraph::RequestTargetRT`).
  std::shared_ptr<Engine::RenderTexture> RequestTargetRT(const KSlotReference& slot,
                                                         const KRenderTextureRequest& request) const;
  /// A scratch texture of the graph's pool (see `KGraph::RequestScratchRT`).
  std::shared_ptr<Engine::RenderTexture> RequestScratchRT(int index, int width, int height,
                                                          Engine::RenderTextureFormat format) const;
  /// Lets an output slot carry a texture its node did not draw (see `KGraph::HandOnRT`).
  void HandOnRT(const KSlotReference& slot, std::shared_ptr<Engine::RenderTexture> texture) const;
  /// The render texture of an output slot, pooled or carried, or null.
  std::shared_ptr<Engine::RenderTexture> GetRT(const KSlotReference& slot) const;
  /// The graph's node of that GUID, or null.
  std::shared_ptr<KAbstractTextureNode> GetNode(const Engine::Guid& nodeGuid) const;

 private:
  friend class KGraph;
  using DirtySet = std::pmr::unordered_set<Engine::Guid>;
  /// For a run whose host reads only some nodes' textures: how many inputs each output still
  /// feeds, and the nodes whose textures stay.
  struct TargetLiveness {
    std::unordered_map<KSlotReference, int> consumersLeft;
    std::unordered_set<Engine::Guid> keptNodes;
  };

  KGraphContext() = default;
  KGraphData& Data() const;

  KGraph* graph = nullptr;
  // Declared before the tables, so that it outlives them.
  std::shared_ptr<std::pmr::monotonic_buffer_resource> arena;
  std::shared_ptr<const InputLinkTable> inputLinks;
  std::shared_ptr<const OutputLinkTable> outputLinks;
  std::shared_ptr<DirtySet> dirtyState;
  std::shared_ptr<TargetLiveness> liveness;
};

}  // namespace Quorvel::Kiln
