/*
 * Runs a graph's nodes and looks after the textures they draw into. Each execution builds a
 * KGraphContext, refuses loops, marks nodes dirty and then walks the node list, either letting
 * nodes pull their inputs or running the inputs first. A texture drawn for an output slot sits in
 * rtPool, and a run for results can move it to freeTargets, by way of awaitingRecycle while
 * another slot still carries it in handedOn. Saving, loading and copying all pass through
 * graphDataSerialized, with the live graph data replaced only once its successor has been fully
 * rebuilt.
 */
#include "graph/KGraph.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "engine/Exceptions.h"
#include "graph/KConst.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"

namespace Quorvel::Kiln {

namespace {

constexpr char kLoopMessage[] = "The graph has connection loop. Abort execution!";

std::string LoopAtMessage(const KAbstractTextureNode& node) {
  return "The graph has connection loop at " + std::string(node.ClassName()) + ". Abort execution!";
}

}  // namespace

/// Fixes the graph's target settings for one execution; an execution started inside another (by
/// an observer) keeps the outer one's.
class KGraph::RunScope {
 public:
  // The order matters: outer copies runTargets before the body sets it. In a nested run Targets()
  // returns the value already set, so the assignment changes nothing and the outer settings hold.
  explicit RunScope(KGraph& graph) : graph(graph), outer(graph.runTargets) {
    graph.runTargets = graph.Targets();
  }
  // Runs on exceptions too, so a node that throws cannot leave the graph stuck with the settings
  // of a finished run.
  ~RunScope() { graph.runTargets = outer; }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  KGraph& graph;
  std::optional<KTargetSettings> outer;
};

KGraph::KGraph() { Reset(); }

// The graph data is shared and may outlive the graph, so its back pointer is cleared. The owner
// test leaves data alone that another graph has since adopted.
KGraph::~KGraph() {
  if (graphData && graphData->Owner() == this) graphData->SetOwner(nullptr);
}

void KGraph::Reset() {
  InstallGraphData(std::make_shared<KGraphData>(this));
  baseResolution = {512, 512};
  useHighPrecision = true;
}

const std::shared_ptr<KGraphData>& KGraph::GraphData() {
  if (graphData && (!graphData->Owner() || graphData->Owner()->IsDestroyed())) graphData->SetOwner(this);
  return graphData;
}

Engine::Vector2Int KGraph::ClampToTextureSize(Engine::Vector2Int size) {
  return glm::clamp(size, KConst::TEXTURE_SIZE_MIN, KConst::TEXTURE_SIZE_MAX);
}

void KGraph::SetBaseResolution(Engine::Vector2Int value) { baseResolution = ClampToTextureSize(value); }

// The stored resolution is clamped here because loading and copying write baseResolution directly,
// bypassing SetBaseResolution. A stored (0, 5000) gives targets of 1 x 4096.
KTargetSettings KGraph::Targets() const {
  if (runTargets) return *runTargets;
  return {ClampToTextureSize(baseResolution), useHighPrecision};
}

// Takes the caller's pointer by reference so that a pool entry becomes null in place. A texture
// that is already dead is skipped, and its pointer stays as it is.
void KGraph::DestroyTexture(RenderTexturePtr& texture) {
  if (!Engine::Object::IsAlive(texture)) return;
  texture->Release();
  Engine::Object::Destroy(texture);
  texture.reset();
}

void KGraph::CleanUp() {
  for (auto& [slot, texture] : rtPool) DestroyTexture(texture);
  // Carried textures are forgotten, not destroyed, as they may belong to another graph. Those in
  // awaitingRecycle have left rtPool, so they must be destroyed separately below.
  handedOn.clear();
  for (auto& texture : awaitingRecycle) DestroyTexture(texture);
  awaitingRecycle.clear();
  ReleaseSpareTargets();
}

void KGraph::ReleaseSpareTargets() {
  for (auto& texture : freeTargets) DestroyTexture(texture);
  freeTargets.clear();
  for (auto& [key, texture] : scratchPool) DestroyTexture(texture);
  scratchPool.clear();
}

void KGraph::CleanUp(const Engine::Guid& nodeGuid) {
  for (auto& [slot, texture] : rtPool)
    if (slot.nodeGuid == nodeGuid) DestroyTexture(texture);
  std::erase_if(handedOn, [&](const auto& entry) { return entry.first.nodeGuid == nodeGuid; });
}

void KGraph::RunDirtyNodes(KGraphContext& context) {
  // A copy of the list, so that nothing a node or observer does to the store can pull the
  // walk's ground away.
  const std::vector<KGraphData::NodePtr> nodes = GraphData()->Nodes();
  {
    // The scope closes before the observers are called, so an execution started by an observer of
    // an outermost run takes the graph's current settings. If a node throws, the observers are not
    // called.
    const RunScope run(*this);
    for (const auto& node : nodes) {
      // Asked again for each node just before its turn, since an earlier node may already have
      // pulled it.
      if (context.IsNodeDirty(node->GUID())) context.RunNode(*node);
    }
  }
  onAfterExecuting.Invoke(*this);
}

void KGraph::Execute() {
  KGraphContext context = KGraphContext::Create(*this);
  if (context.HasConnectionLoop()) throw Engine::Exception(kLoopMessage);
  context.MarkAllNodesDirty();
  RunDirtyNodes(context);
}

void KGraph::ExecuteForResults(const std::vector<Engine::Guid>& resultNodes) {
  KGraphContext context = KGraphContext::Create(*this);
  if (context.HasConnectionLoop()) throw Engine::Exception(kLoopMessage);
  auto liveness = std::make_shared<KGraphContext::TargetLiveness>();
  // Counts one reader per connected input, so an output feeding two inputs starts at 2. An output
  // that feeds nothing gets no entry.
  for (const auto& [input, output] : *context.inputLinks) ++liveness->consumersLeft[output];
  liveness->keptNodes.insert(resultNodes.begin(), resultNodes.end());
  context.liveness = std::move(liveness);
  context.MarkAllNodesDirty();
  RunUpstreamFirst(context);
}

// Each node is visited twice: first to stack its dirty inputs above it, then to run once they are
// done. For A -> B -> C starting at C, the stack grows to C, B, A and the nodes run as A, B, C;
// later starts at A or B find them no longer dirty.
void KGraph::RunUpstreamFirst(KGraphContext& context) {
  // Pulling runs a node's inputs after it has taken its own target, so a pulled chain would hold
  // every target of the chain at once; running each node's inputs before it lets a target go back
  // as soon as its last reader is done. Iterative, as chains may be long.
  const std::vector<KGraphData::NodePtr> nodes = GraphData()->Nodes();
  const KGraphData& data = *GraphData();
  struct Visit {
    KGraphData::NodePtr node;
    bool inputsQueued = false;
  };
  std::vector<Visit> stack;
  {
    const RunScope run(*this);
    for (const auto& start : nodes) {
      stack.push_back({start});
      while (!stack.empty()) {
        Visit& visit = stack.back();
        // A node can be stacked twice. If D reads B and then A, and B also reads A, A is pushed
        // for D and again for B; the upper copy runs and the lower one is dropped here.
        if (!context.IsNodeDirty(visit.node->GUID())) {
          stack.pop_back();
          continue;
        }
        if (visit.inputsQueued) {
          // The pointer is copied first because visit dangles after the pop; the copy also keeps
          // the node alive while it runs.
          auto node = visit.node;
          stack.pop_back();
          context.RunNode(*node);
          continue;
        }
        visit.inputsQueued = true;
        // Slots and GUID are copied out because pushing onto the stack may move its elements and
        // invalidate visit, which must not be used once the loop below has pushed.
        const auto inputs = visit.node->GetInputSlots();
        const Engine::Guid guid = visit.node->GUID();
        // Pushed in reverse so that the first input ends on top and its chain runs first.
        for (auto input = inputs.rbegin(); input != inputs.rend(); ++input) {
          const KSlotReference link = context.GetInputLink(KSlotReference::Create(guid, (*input)->Id()));
          if (link.nodeGuid == Engine::Guid()) continue;
          if (auto upstream = data.GetNodeByGUID(link.nodeGuid);
              upstream && context.IsNodeDirty(upstream->GUID()))
            stack.push_back({upstream});
        }
      }
    }
  }
  onAfterExecuting.Invoke(*this);
}

bool KGraph::IsCarried(const RenderTexturePtr& texture) const {
  return std::ranges::any_of(handedOn, [&](const auto& entry) { return entry.second == texture; });
}

// Acts only on textures listed in awaitingRecycle. One borrowed from an inner graph is not in that
// list, so it never reaches freeTargets. A dead texture just leaves the list.
void KGraph::RecycleIfUncarried(const RenderTexturePtr& texture) {
  auto waiting = std::ranges::find(awaitingRecycle, texture);
  if (waiting == awaitingRecycle.end() || IsCarried(texture)) return;
  if (Engine::Object::IsAlive(texture)) freeTargets.push_back(texture);
  awaitingRecycle.erase(waiting);
}

// Suppose slot A drew a texture that slot B carries. Recycling A moves it to awaitingRecycle;
// recycling B later erases the last carrier and moves it to freeTargets.
void KGraph::RecycleTarget(const KSlotReference& slot) {
  if (auto carried = handedOn.find(slot); carried != handedOn.end()) {
    const RenderTexturePtr texture = std::move(carried->second);
    // Must come before the check below, which would otherwise find this very entry and count the
    // texture as still carried.
    handedOn.erase(carried);
    RecycleIfUncarried(texture);
    return;
  }
  auto it = rtPool.find(slot);
  if (it == rtPool.end()) return;
  // A downstream reader of a slot that carries this texture may not have run yet.
  if (Engine::Object::IsAlive(it->second))
    (IsCarried(it->second) ? awaitingRecycle : freeTargets).push_back(std::move(it->second));
  rtPool.erase(it);
}

void KGraph::ExecuteAt(const Engine::Guid& nodeGuid) {
  if (!GraphData()->GetNodeByGUID(nodeGuid)) return;
  KGraphContext context = KGraphContext::Create(*this);
  ExecuteFrom(context, {nodeGuid});
}

void KGraph::ExecuteAt(const std::vector<Engine::Guid>& nodeGuids) {
  KGraphContext context = KGraphContext::Create(*this);
  ExecuteFrom(context, nodeGuids);
}

// A worklist walk up the input links. The seen set handles shared inputs and repeated GUIDs once
// and also ends the walk in a graph with a loop. For A -> B -> C, asking for C yields C, B, A:
// readers come first, so the result is not a running order.
std::vector<Engine::Guid> KGraph::NodesNeededFor(const KGraphContext& context,
                                                 const std::vector<Engine::Guid>& nodeGuids) {
  const KGraphData& data = *GraphData();
  std::vector<Engine::Guid> needed;
  std::unordered_set<Engine::Guid> seen;
  std::vector<Engine::Guid> pending = nodeGuids;
  while (!pending.empty()) {
    const auto node = data.GetNodeByGUID(pending.back());
    pending.pop_back();
    if (!node || !seen.insert(node->GUID()).second) continue;
    needed.push_back(node->GUID());
    for (const auto& slot : node->GetInputSlots()) {
      const KSlotReference link = context.GetInputLink(KSlotReference::Create(node->GUID(), slot->Id()));
      if (!link.nodeGuid.IsEmpty()) pending.push_back(link.nodeGuid);
    }
  }
  return needed;
}

std::vector<Engine::Guid> KGraph::NodesNeededFor(const std::vector<Engine::Guid>& nodeGuids) {
  return NodesNeededFor(KGraphContext::Create(*this), nodeGuids);
}

void KGraph::ExecuteFor(const std::vector<Engine::Guid>& nodeGuids) {
  KGraphContext context = KGraphContext::Create(*this);
  if (context.HasConnectionLoop()) throw Engine::Exception(kLoopMessage);
  // Marking must precede the counting below, which reads the dirty states.
  for (const Engine::Guid& guid : NodesNeededFor(context, nodeGuids)) context.SetNodeDirtyState(guid, true);
  // Only readers that run hold a target back.
  auto liveness = std::make_shared<KGraphContext::TargetLiveness>();
  // An output read by one needed and one unneeded node starts at 1. Counting the unneeded reader
  // would leave the count above zero, because that node never runs.
  for (const auto& [input, output] : *context.inputLinks)
    if (context.IsNodeDirty(input.nodeGuid)) ++liveness->consumersLeft[output];
  liveness->keptNodes.insert(nodeGuids.begin(), nodeGuids.end());
  context.liveness = std::move(liveness);
  RunUpstreamFirst(context);
}

// Validation is complete before anything is marked, so an unknown GUID or a loop leaves all
// textures untouched. GUIDs are checked in list order: a loop through an earlier one throws before
// a later unknown one can return.
void KGraph::ExecuteFrom(KGraphContext& context, const std::vector<Engine::Guid>& nodeGuids) {
  const KGraphData& data = *GraphData();
  for (const Engine::Guid& guid : nodeGuids) {
    auto node = data.GetNodeByGUID(guid);
    if (!node) return;
    if (context.HasConnectionLoop(guid)) throw Engine::Exception(LoopAtMessage(*node));
  }
  // A loop downstream of a start node but not through it would still let a marked node pull
  // itself without end.
  if (context.HasConnectionLoopDownstreamOf(nodeGuids)) throw Engine::Exception(kLoopMessage);
  for (const Engine::Guid& guid : nodeGuids) context.MarkNodeDirtyRecursive(guid);
  RunDirtyNodes(context);
}

KGraph::RenderTexturePtr KGraph::RequestTargetRT(const KSlotReference& slot,
                                                 const KRenderTextureRequest& request) {
  const KTargetSettings targets = Targets();
  const int width = targets.resolution.x;
  const int height = targets.resolution.y;
  const Engine::RenderTextureFormat format = KTargetFormat(request.DataType(), targets.highPrecision);

  // The slot stops carrying before it gets its own target. If that was the last carrier of a
  // waiting texture, the texture enters freeTargets now and the search below can already pick it.
  if (auto carried = handedOn.find(slot); carried != handedOn.end()) {
    const RenderTexturePtr previous = std::move(carried->second);
    handedOn.erase(carried);
    RecycleIfUncarried(previous);
  }
  auto it = rtPool.find(slot);
  if (it != rtPool.end() && Engine::Object::IsAlive(it->second)) {
    const RenderTexturePtr& texture = it->second;
    if (texture->Width() == width && texture->Height() == height && texture->Format() == format)
      return texture;
    DestroyTexture(it->second);
  }

  // A texture handed back by a run for results serves before a new one is made: making one costs
  // the driver an allocation and a clear of its whole size.
  auto reused = std::ranges::find_if(freeTargets, [&](const RenderTexturePtr& t) {
    return Engine::Object::IsAlive(t) && t->Width() == width && t->Height() == height &&
           t->Format() == format;
  });
  RenderTexturePtr texture;
  if (reused != freeTargets.end()) {
    // Nothing here clears a reused texture, so it arrives with its previous contents.
    texture = std::move(*reused);
    freeTargets.erase(reused);
  } else {
    texture = std::make_shared<Engine::RenderTexture>(width, height, 0, format,
                                                      Engine::RenderTextureReadWrite::Linear);
    texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
    texture->Create();
  }
  texture->SetName(slot.ToString());
  // The slot may still have an entry holding a null or dead texture, left by CleanUp or by the
  // mismatch above. A plain insert would keep that entry.
  rtPool.insert_or_assign(KSlotReference::Create(slot.nodeGuid, slot.slotId), texture);
  return texture;
}

KGraph::RenderTexturePtr KGraph::RequestScratchRT(int index, int width, int height,
                                                  Engine::RenderTextureFormat format) {
  // A new key inserts a null pointer, which the check below fills through the reference. Requests
  // with equal index, size and format get the same texture, so a node needing two at once must use
  // different indices.
  RenderTexturePtr& texture = scratchPool[{index, width, height, format}];
  if (!Engine::Object::IsAlive(texture)) {
    texture = std::make_shared<Engine::RenderTexture>(width, height, 0, format,
                                                      Engine::RenderTextureReadWrite::Linear);
    texture->SetWrapMode(Engine::TextureWrapMode::Repeat);
    texture->SetName("scratch " + std::to_string(index));
    texture->Create();
  }
  return texture;
}

// The pool entry is erased, not merely emptied, because GetRT looks in rtPool first and a dead
// entry there would hide the carried texture.
void KGraph::HandOnRT(const KSlotReference& slot, RenderTexturePtr texture) {
  if (auto it = rtPool.find(slot); it != rtPool.end()) {
    DestroyTexture(it->second);
    rtPool.erase(it);
  }
  RenderTexturePtr previous;
  if (auto carried = handedOn.find(slot); carried != handedOn.end()) {
    previous = std::move(carried->second);
    handedOn.erase(carried);
  }
  if (texture) handedOn.emplace(slot, std::move(texture));
  // Done after the new entry is in place, so handing on the same texture again finds it still
  // carried and keeps it out of freeTargets.
  if (previous) RecycleIfUncarried(previous);
}

KGraph::RenderTexturePtr KGraph::GetRT(const KSlotReference& slot) const {
  if (auto it = rtPool.find(slot); it != rtPool.end())
    return Engine::Object::IsAlive(it->second) ? it->second : nullptr;
  auto carried = handedOn.find(slot);
  return carried != handedOn.end() && Engine::Object::IsAlive(carried->second) ? carried->second : nullptr;
}

KGraph::RenderTexturePtr KGraph::GetMainRT(const Engine::Guid& nodeGuid) {
  auto node = GraphData()->GetNodeByGUID(nodeGuid);
  if (!node) return nullptr;
  auto mainSlot = node->GetMainOutputSlot();
  return mainSlot ? GetRT(KSlotReference::Create(nodeGuid, mainSlot->Id())) : nullptr;
}

void KGraph::OnBeforeSerialize() {
  if (!graphData) {
    graphDataSerialized = KGraphSerializer::NullElement();
    return;
  }
  // The data's own hook runs first so that the element made next holds its current state.
  graphData->OnBeforeSerialize();
  graphDataSerialized = KGraphSerializer::Serialize(graphData);
}

// The new data is built and its hook run before it is installed, so a throw at any step leaves the
// old data in use.
void KGraph::OnAfterDeserialize() {
  if (graphDataSerialized == KGraphSerializer::NullElement()) {
    InstallGraphData(std::make_shared<KGraphData>(this));
    return;
  }
  auto data = KGraphSerializer::Deserialize<KGraphData>(graphDataSerialized, this);
  if (!data) throw Engine::ArgumentException(KGraphSerializer::WrongKindMessage(graphDataSerialized));
  data->OnAfterDeserialize();
  InstallGraphData(std::move(data));
}

// Old data held elsewhere loses its owner, which lets another graph adopt it through GraphData().
void KGraph::InstallGraphData(std::shared_ptr<KGraphData> data) {
  if (graphData && graphData->Owner() == this) graphData->SetOwner(nullptr);
  graphData = std::move(data);
}

// Covers only the stored fields. The live graph data needs no saving, as a failed load never
// replaces it.
KGraph::StoredFields KGraph::SavedFields() const {
  return {graphDataSerialized, baseResolution, useHighPrecision};
}

void KGraph::RestoreFields(StoredFields fields) {
  graphDataSerialized = std::move(fields.graphDataSerialized);
  baseResolution = fields.baseResolution;
  useHighPrecision = fields.useHighPrecision;
}

void KGraph::LoadRestoringOnFailure(const StoredFields& previous) {
  try {
    OnAfterDeserialize();
  } catch (...) {
    RestoreFields(previous);
    throw;
  }
}

Engine::Json::Value KGraph::Store() {
  // ToJson visits graphDataSerialized, not the live data, so without this call it would write the
  // element from the last save or load.
  OnBeforeSerialize();
  return Engine::Json::ToJson(*this);
}

void KGraph::Load(const Engine::Json::Value& in) {
  const StoredFields previous = SavedFields();
  try {
    Engine::Json::FromJson(in, *this);
  } catch (...) {
    // Reading may fail after some fields were already overwritten, so all three are put back.
    RestoreFields(previous);
    throw;
  }
  LoadRestoringOnFailure(previous);
}

void KGraph::CopySerializeDataTo(KGraph& other) {
  OnBeforeSerialize();
  const StoredFields previous = other.SavedFields();
  // The other graph receives only the element and builds its own nodes from it, so the two graphs
  // share none. Its old fields were saved first for the case that this fails.
  other.RestoreFields(SavedFields());
  other.LoadRestoringOnFailure(previous);
}

}  // namespace Quorvel::Kiln
