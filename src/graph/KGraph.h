#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Guid.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/gpu/RenderTexture.h"
#include "graph/IKGraphSerializeCallbackReceiver.h"
#include "graph/KGraphSerializer.h"
#include "graph/KObserverList.h"
#include "graph/KRenderTextureRequest.h"
#include "graph/KSlotReference.h"

namespace Quorvel::Kiln {

class KGraphData;
class KGraphContext;

/// A texture graph as the host sees it: the asset that holds the graph data, the resolution and
/// precision of every texture of the graph, and a pool of render textures, one per output slot
/// that has been drawn. The pool is kept across executions so that `ExecuteAt` can reuse
/// unchanged upstream results; it is never stored.
class KGraph : public Engine::Object, public IKGraphSerializeCallbackReceiver {
 public:
  using RenderTexturePtr = std::shared_ptr<Engine::RenderTexture>;
  using ExecutionObservers = KObserverList<KGraph&>;

  /// The editor's asset creation menu entry and the new asset's file name.
  static constexpr std::string_view kCreateAssetMenu = "Kiln/New Graph";
  static constexpr std::string_view kDefaultFileName = "New Kiln";

  /// A graph with the reset defaults.
  KGraph();
  ~KGraph() override;

  /// Empty graph data owned by this graph, 512 x 512, high precision; the pool is not touched.
  void Reset();
  /// Run when the engine disables the asset: releases every pooled texture.
  void OnDisable() { CleanUp(); }

  /// The graph data, first made owned by this graph when its owner is absent or destroyed.
  const std::shared_ptr<KGraphData>& GraphData();
  /// The resolution as stored: a stored graph's is read as it stands, and only `Targets` keeps it
  /// within the texture size limits.
  Engine::Vector2Int BaseResolution() const { return baseResolution; }
  /// Clamps width and height each to 1..4096.
  void SetBaseResolution(Engine::Vector2Int value);
  bool UseHighPrecision() const { return useHighPrecision; }
  void SetUseHighPrecision(bool value) { useHighPrecision = value; }
  /// What every texture of the graph is made at: the base resolution with each side kept within
  /// 1..4096, and the precision. While an execution runs, those it began with, so that a host
  /// changing either mid-run cannot give one execution targets of two sizes.
  KTargetSettings Targets() const;
  /// `size` with each side kept within the texture size limits, 1..4096.
  static Engine::Vector2Int ClampToTextureSize(Engine::Vector2Int size);
  const std::unordered_map<KSlotReference, RenderTexturePtr>& RtPool() const { return rtPool; }
  /// Called with the graph after each execution that ran to its end.
  ExecutionObservers& OnAfterExecuting() { return onAfterExecuting; }

  /// Releases and destroys every pooled texture; the entries stay and count as absent.
  void CleanUp();
  /// Releases the textures kept only to serve the next run: those that runs for results handed
  /// back to the free list, and the scratch textures; for a host that has what it needs from the
  /// graph for now (a batch render saving its outputs). Every slot's pooled texture stays.
  void ReleaseSpareTargets();
  /// The same for the textures of one node.
  void CleanUp(const Engine::Guid& nodeGuid);

  /// Runs every node. Throws "The graph has connection loop. Abort execution!" before anything
  /// runs when the graph has a loop, and the duplicate-key `ArgumentException` when two edges
  /// enter one input slot.
  void Execute();
  /// Runs the node and everything downstream of it; upstream nodes serve their pooled textures.
  /// An unknown GUID does nothing.
  void ExecuteAt(const Engine::Guid& nodeGuid);
  /// The same from several nodes; nothing runs when any GUID names no node.
  void ExecuteAt(const std::vector<Engine::Guid>& nodeGuids);
  /// Runs every node as `Execute` does, for a host that reads only the textures of `resultNodes`
  /// afterwards (a batch render of the Output nodes). Each node's inputs run before it instead of
  /// when it pulls them, so nodes may run in another order than `Execute`'s, to the same results.
  /// Every other output's texture goes back to a
  /// free list as soon as the last node it feeds has run, and later nodes draw into textures from
  /// that list before new ones are made, so a chain of nodes needs a few textures, not one each.
  /// Afterwards `GetRT` of an output handed back yields null. The free list is the pool's:
  /// `CleanUp` releases it.
  void ExecuteForResults(const std::vector<Engine::Guid>& resultNodes);
  /// Runs the nodes and every node upstream of them, and nothing else, for a host that reads only
  /// their textures afterwards (the Output nodes a batch render saves), in a graph that may never
  /// have run. As `ExecuteForResults`, inputs run before the node and every other target goes back
  /// to the free list after its last reader. GUIDs that name no node add nothing. Refuses a graph
  /// with a loop as `Execute` does.
  void ExecuteFor(const std::vector<Engine::Guid>& nodeGuids);
  /// The nodes `ExecuteFor(nodeGuids)` runs: those nodes and every node upstream of them.
  std::vector<Engine::Guid> NodesNeededFor(const std::vector<Engine::Guid>& nodeGuids);

  /// The pooled texture a node draws `slot` into: at the resolution of `Targets`, in the format of
  /// the request's data type at its precision, re-created when either changed.
  RenderTexturePtr RequestTargetRT(const KSlotReference& slot, const KRenderTextureRequest& request);
  /// A texture a node works in while it executes (a blur's intermediate levels), kept for later
  /// executions: the pool's texture number `index` of that size and format, made when there is
  /// none. It repeats at its edges; its contents are the last user's. Nodes may share one, since
  /// each takes it after its inputs have run and is done with it when its execution ends.
  /// `CleanUp` releases these too.
  RenderTexturePtr RequestScratchRT(int index, int width, int height, Engine::RenderTextureFormat format);
  /// Lets an output slot carry a texture the node did not draw (another slot's, or an inner
  /// graph's): `GetRT` of the slot yields it until the slot is handed on anew, asks for a target,
  /// or its node is cleaned up. The graph never releases a texture it only carries; a null texture
  /// carries nothing. A texture of this pool stays out of the free list while a slot carries it.
  void HandOnRT(const KSlotReference& slot, RenderTexturePtr texture);
  /// The texture of the slot: its pooled one, else the one it carries; null when neither is alive.
  RenderTexturePtr GetRT(const KSlotReference& slot) const;
  /// The pooled texture of the node's main output, or null.
  RenderTexturePtr GetMainRT(const Engine::Guid& nodeGuid);

  /// Gives `other` a deep copy of this graph's stored content through the stored form; its pool is
  /// left as it is, so its textures for the same slots are reused.
  void CopySerializeDataTo(KGraph& other);

  /// Store hook: turns the graph data (and in it every node and edge) into its element.
  void OnBeforeSerialize() override;
  /// Load hook: rebuilds the graph data from its element. On failure the graph keeps the graph
  /// data it had.
  void OnAfterDeserialize() override;

  /// The stored fields with the store hook run first, as the asset is written.
  Engine::Json::Value Store();
  /// Overwrites the stored fields from `in` and runs the load hook. On failure the graph is left
  /// as it was and the error propagates.
  void Load(const Engine::Json::Value& in);

  template <class V>
  void VisitStored(V& v) {
    v("graphDataSerialized", graphDataSerialized);
    v("baseResolution", baseResolution);
    v("useHighPrecision", useHighPrecision);
  }

 private:
  friend class KGraphContext;
  class RunScope;

  struct StoredFields {
    KGraphSerializer::KSerializedElement graphDataSerialized;
    Engine::Vector2Int baseResolution;
    bool useHighPrecision;
  };

  StoredFields SavedFields() const;
  void RestoreFields(StoredFields fields);
  void LoadRestoringOnFailure(const StoredFields& previous);
  void InstallGraphData(std::shared_ptr<KGraphData> data);
  void ExecuteFrom(KGraphContext& context, const std::vector<Engine::Guid>& nodeGuids);
  std::vector<Engine::Guid> NodesNeededFor(const KGraphContext& context,
                                           const std::vector<Engine::Guid>& nodeGuids);
  void RunDirtyNodes(KGraphContext& context);
  void RunUpstreamFirst(KGraphContext& context);
  void DestroyTexture(RenderTexturePtr& texture);
  /// Moves the slot's texture from the pool to the free list, or forgets what the slot carries;
  /// a pooled texture that some slot still carries waits for the last of them.
  void RecycleTarget(const KSlotReference& slot);
  bool IsCarried(const RenderTexturePtr& texture) const;
  /// Hands a texture that waited for its carriers to the free list once no slot carries it.
  void RecycleIfUncarried(const RenderTexturePtr& texture);

  std::shared_ptr<KGraphData> graphData;
  KGraphSerializer::KSerializedElement graphDataSerialized;
  Engine::Vector2Int baseResolution{512, 512};
  bool useHighPrecision = true;
  /// Set while an execution runs.
  std::optional<KTargetSettings> runTargets;
  std::unordered_map<KSlotReference, RenderTexturePtr> rtPool;
  std::vector<RenderTexturePtr> freeTargets;
  std::unordered_map<KSlotReference, RenderTexturePtr> handedOn;
  /// Pooled textures taken out of the pool by a run for results while a slot still carried them.
  std::vector<RenderTexturePtr> awaitingRecycle;
  struct ScratchKey {
    int index, width, height;
    Engine::RenderTextureFormat format;
    friend auto operator<=>(const ScratchKey&, const ScratchKey&) = default;
  };
  std::map<ScratchKey, RenderTexturePtr> scratchPool;
  ExecutionObservers onAfterExecuting;
};

}  // namespace Quorvel::Kiln
