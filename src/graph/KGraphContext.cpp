#include "graph/KGraphContext.h"

#include <cstdint>

#include "engine/Exceptions.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"

namespace Quorvel::Kiln {

namespace {

KSlotReference Bare(const KSlotReference& ref) { return KSlotReference::Create(ref.nodeGuid, ref.slotId); }

// Calls `visit(input, output)` for each edge in list order whose two slots resolve, the input
// slot looked up first; references come without their stored text, cheaper to copy. An end that
// names a slot of the other direction does not resolve: execution would pull through such a
// link, but the loop tests follow output slots only and would never see a loop made with it.
template <class Visit>
void ForEachResolvedEdge(const KGraphData& data, Visit&& visit) {
  for (const auto& edge : data.Edges()) {
    const KSlotReference input = edge->InputSlot();
    const auto inputSlot = data.FindSlot(input);
    if (!inputSlot || inputSlot->SlotType() != KSlotType::Input) continue;
    const KSlotReference output = edge->OutputSlot();
    const auto outputSlot = data.FindSlot(output);
    if (!outputSlot || outputSlot->SlotType() != KSlotType::Output) continue;
    visit(Bare(input), Bare(output));
  }
}

void AddInputLink(KGraphContext::InputLinkTable& links, const KSlotReference& input,
                  const KSlotReference& output) {
  if (!links.try_emplace(input, output).second)
    // The key's own text form (GUID, line feed, slot id) names pooled textures; a message is one line.
    throw Engine::ArgumentException("An item with the same key has already been added. Key: " +
                                    input.nodeGuid.ToString() + " slot " + std::to_string(input.slotId));
}

}  // namespace

KGraphContext KGraphContext::Create(KGraph& graph) {
  KGraphContext context;
  context.graph = &graph;
  const KGraphData& data = context.Data();
  // Room for the tables and a dirty entry per node in the first block, as a rule.
  context.arena = std::make_shared<std::pmr::monotonic_buffer_resource>(1024 + 256 * data.Edges().size() +
                                                                        64 * data.Nodes().size());
  context.dirtyState = std::make_shared<DirtySet>(context.arena.get());
  // Both tables in one walk over the edges: each edge is resolved once.
  auto inputs = std::make_shared<InputLinkTable>(context.arena.get());
  auto outputs = std::make_shared<OutputLinkTable>(context.arena.get());
  inputs->reserve(data.Edges().size());
  outputs->reserve(data.Edges().size());
  ForEachResolvedEdge(data, [&](const KSlotReference& input, const KSlotReference& output) {
    AddInputLink(*inputs, input, output);
    (*outputs)[output].push_back(input);
  });
  context.inputLinks = std::move(inputs);
  context.outputLinks = std::move(outputs);
  return context;
}

KGraphContext::InputLinkTable KGraphContext::MakeInputLinks(const KGraphData& data,
                                                            std::pmr::memory_resource* memory) {
  InputLinkTable links(memory);
  links.reserve(data.Edges().size());
  ForEachResolvedEdge(data, [&](const KSlotReference& input, const KSlotReference& output) {
    AddInputLink(links, input, output);
  });
  return links;
}

void KGraphContext::BuildInputLinks() {
  inputLinks = std::make_shared<const InputLinkTable>(MakeInputLinks(Data(), arena.get()));
}

void KGraphContext::BuildOutputLinks() {
  auto links = std::make_shared<OutputLinkTable>(arena.get());
  links->reserve(Data().Edges().size());
  ForEachResolvedEdge(Data(), [&](const KSlotReference& input, const KSlotReference& output) {
    (*links)[output].push_back(input);
  });
  outputLinks = std::move(links);
}

KSlotReference KGraphContext::GetInputLink(const KSlotReference& inputSlot) const {
  auto it = inputLinks->find(inputSlot);
  return it == inputLinks->end() ? KSlotReference{} : it->second;
}

std::span<const KSlotReference> KGraphContext::GetOutputLinks(const KSlotReference& outputSlot) const {
  auto it = outputLinks->find(outputSlot);
  if (it == outputLinks->end()) return {};
  return it->second;
}

std::shared_ptr<Engine::RenderTexture> KGraphContext::GetInputTexture(const KSlotReference& inputSlot) {
  // An unlinked input reads nothing, even when some node carries the empty GUID that the default
  // link names: such a node would otherwise feed every unlinked input, its own included.
  auto found = inputLinks->find(inputSlot);
  if (found == inputLinks->end()) return nullptr;
  const KSlotReference& link = found->second;
  auto node = Data().GetNodeByGUID(link.nodeGuid);
  if (!node) return nullptr;
  if (IsNodeDirty(node->GUID())) RunNode(*node);
  return GetRT(link);
}

std::shared_ptr<KSlot> KGraphContext::GetSlot(const KSlotReference& slotRef) const {
  return Data().FindSlot(slotRef);
}

void KGraphContext::RunNode(KAbstractTextureNode& node) {
  node.ExecuteWithCallback(*this);
  SetNodeDirtyState(node.GUID(), false);
  if (!liveness) return;
  if (graph->runFusion) graph->runFusion->NodeRan(node.GUID());
  for (const auto& input : node.GetInputSlots()) {
    auto link = inputLinks->find(KSlotReference::Create(node.GUID(), input->Id()));
    if (link == inputLinks->end()) continue;
    auto left = liveness->consumersLeft.find(link->second);
    if (left == liveness->consumersLeft.end() || --left->second > 0) continue;
    if (!liveness->keptNodes.contains(link->second.nodeGuid)) graph->RecycleTarget(link->second);
  }
  // An output nothing in the run reads (one channel of a split) is done with as soon as it is drawn.
  if (liveness->keptNodes.contains(node.GUID())) return;
  for (const auto& output : node.GetOutputSlots()) {
    const KSlotReference slot = KSlotReference::Create(node.GUID(), output->Id());
    if (!liveness->consumersLeft.contains(slot)) graph->RecycleTarget(slot);
  }
}

void KGraphContext::MarkAllNodesDirty() {
  const auto& nodes = Data().Nodes();
  dirtyState->reserve(dirtyState->size() + nodes.size());
  for (const auto& node : nodes) dirtyState->insert(node->GUID());
}

void KGraphContext::MarkNodeDirtyRecursive(const Engine::Guid& startNodeGuid) {
  const KGraphData& data = Data();
  std::unordered_set<Engine::Guid> visited{startNodeGuid};
  std::vector<Engine::Guid> stack{startNodeGuid};
  while (!stack.empty()) {
    const Engine::Guid guid = stack.back();
    stack.pop_back();
    auto node = data.GetNodeByGUID(guid);
    if (!node) continue;
    dirtyState->insert(guid);
    for (const auto& slot : node->GetOutputSlots())
      for (const KSlotReference& input : GetOutputLinks(KSlotReference::Create(guid, slot->Id())))
        if (visited.insert(input.nodeGuid).second) stack.push_back(input.nodeGuid);
  }
}

void KGraphContext::SetNodeDirtyState(const Engine::Guid& guid, bool isDirty) {
  if (isDirty)
    dirtyState->insert(guid);
  else
    dirtyState->erase(guid);
}

bool KGraphContext::IsNodeDirty(const Engine::Guid& guid) const { return dirtyState->contains(guid); }

bool KGraphContext::HasConnectionLoop(const Engine::Guid& nodeGuid) const {
  const KGraphData& data = Data();
  std::unordered_set<Engine::Guid> visited{nodeGuid};
  std::vector<Engine::Guid> stack{nodeGuid};
  while (!stack.empty()) {
    const Engine::Guid guid = stack.back();
    stack.pop_back();
    auto node = data.GetNodeByGUID(guid);
    if (!node) continue;
    for (const auto& slot : node->GetOutputSlots()) {
      for (const KSlotReference& input : GetOutputLinks(KSlotReference::Create(guid, slot->Id()))) {
        if (input.nodeGuid == nodeGuid) return true;
        if (visited.insert(input.nodeGuid).second) stack.push_back(input.nodeGuid);
      }
    }
  }
  return false;
}

bool KGraphContext::HasConnectionLoop() const {
  std::vector<Engine::Guid> all;
  all.reserve(Data().Nodes().size());
  for (const auto& node : Data().Nodes()) all.push_back(node->GUID());
  return HasConnectionLoopDownstreamOf(all);
}

bool KGraphContext::HasConnectionLoopDownstreamOf(const std::vector<Engine::Guid>& startNodeGuids) const {
  // Depth-first colouring: a link back to a node still on the path closes a loop. Every node and
  // link is visited once, however many start nodes there are.
  enum class Colour : std::uint8_t { OnPath, Done };
  struct Frame {
    Engine::Guid guid;
    const std::vector<std::shared_ptr<KSlot>>* slots;
    std::size_t slotIndex;
    std::span<const KSlotReference> links;
    std::size_t linkIndex;
  };

  const KGraphData& data = Data();
  std::pmr::monotonic_buffer_resource scratch(1024 + 64 * data.Nodes().size());
  std::pmr::unordered_map<Engine::Guid, Colour> colour(&scratch);
  colour.reserve(data.Nodes().size());
  std::pmr::vector<Frame> path(&scratch);

  auto enter = [&](const Engine::Guid& guid) {
    auto node = data.GetNodeByGUID(guid);
    if (!node) return;
    colour.emplace(guid, Colour::OnPath);
    path.push_back({guid, &node->Slots(), 0, {}, 0});
  };

  for (const Engine::Guid& start : startNodeGuids) {
    if (colour.contains(start)) continue;
    enter(start);
    while (!path.empty()) {
      Frame& frame = path.back();
      if (frame.linkIndex < frame.links.size()) {
        const Engine::Guid next = frame.links[frame.linkIndex++].nodeGuid;
        auto seen = colour.find(next);
        if (seen == colour.end())
          enter(next);
        else if (seen->second == Colour::OnPath)
          return true;
        continue;
      }
      if (frame.slotIndex < frame.slots->size()) {
        const KSlot& slot = *(*frame.slots)[frame.slotIndex++];
        if (slot.SlotType() == KSlotType::Output) {
          frame.links = GetOutputLinks(KSlotReference::Create(frame.guid, slot.Id()));
          frame.linkIndex = 0;
        }
        continue;
      }
      colour[frame.guid] = Colour::Done;
      path.pop_back();
    }
  }
  return false;
}

KTargetSettings KGraphContext::Targets() const { return graph->Targets(); }

std::shared_ptr<Engine::RenderTexture> KGraphContext::RequestTargetRT(
    const KSlotReference& slot, const KRenderTextureRequest& request) const {
  return graph->RequestTargetRT(slot, request);
}

std::shared_ptr<Engine::RenderTexture> KGraphContext::RequestScratchRT(
    int index, int width, int height, Engine::RenderTextureFormat format) const {
  return graph->RequestScratchRT(index, width, height, format);
}

void KGraphContext::HandOnRT(const KSlotReference& slot,
                             std::shared_ptr<Engine::RenderTexture> texture) const {
  graph->HandOnRT(slot, std::move(texture));
}

std::shared_ptr<KAbstractTextureNode> KGraphContext::GetNode(const Engine::Guid& nodeGuid) const {
  return Data().GetNodeByGUID(nodeGuid);
}

std::shared_ptr<Engine::RenderTexture> KGraphContext::GetRT(const KSlotReference& slot) const {
  return graph->GetRT(slot);
}

KGraphData& KGraphContext::Data() const { return *graph->GraphData(); }

}  // namespace Quorvel::Kiln
