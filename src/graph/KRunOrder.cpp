#include "graph/KRunOrder.h"

#include <algorithm>
#include <unordered_map>

#include "graph/KGraphContext.h"

namespace Quorvel::Kiln {

namespace {

/// The dirty nodes as indices, each with the distinct dirty nodes feeding it.
struct DirtyGraph {
  std::vector<KGraphData::NodePtr> nodes;
  std::vector<std::vector<int>> inputs;
  std::vector<int> readers;

  DirtyGraph(const KGraphContext& context, const KGraphData& data) {
    std::unordered_map<Engine::Guid, int> index;
    index.reserve(data.Nodes().size());
    for (const auto& node : data.Nodes()) {
      if (!context.IsNodeDirty(node->GUID()) || index.contains(node->GUID())) continue;
      index.emplace(node->GUID(), static_cast<int>(nodes.size()));
      nodes.push_back(node);
    }
    inputs.resize(nodes.size());
    readers.assign(nodes.size(), 0);
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      for (const auto& slot : nodes[n]->GetInputSlots()) {
        const KSlotReference link =
            context.GetInputLink(KSlotReference::Create(nodes[n]->GUID(), slot->Id()));
        if (link.nodeGuid.IsEmpty()) continue;
        auto upstream = index.find(link.nodeGuid);
        if (upstream == index.end() || std::ranges::find(inputs[n], upstream->second) != inputs[n].end())
          continue;
        inputs[n].push_back(upstream->second);
        ++readers[upstream->second];
      }
    }
  }
};

/// Calls `leave(n)` for every node reachable upstream from the nodes no dirty node reads, in
/// post-order (each after all its inputs), visiting inputs in the order of `inputs`. Iterative,
/// as chains may be long; loops are refused before a run, so none is met here.
template <class Leave>
void PostOrder(const DirtyGraph& graph, Leave&& leave) {
  std::vector<char> seen(graph.nodes.size(), 0);
  struct Frame {
    int node;
    std::size_t next;
  };
  std::vector<Frame> path;
  auto walkFrom = [&](int start) {
    if (seen[start]) return;
    seen[start] = 1;
    path.push_back({start, 0});
    while (!path.empty()) {
      Frame& frame = path.back();
      const auto& inputs = graph.inputs[frame.node];
      if (frame.next < inputs.size()) {
        const int upstream = inputs[frame.next++];
        if (!seen[upstream]) {
          seen[upstream] = 1;
          path.push_back({upstream, 0});
        }
        continue;
      }
      leave(frame.node);
      path.pop_back();
    }
  };
  for (std::size_t n = 0; n < graph.nodes.size(); ++n)
    if (graph.readers[n] == 0) walkFrom(static_cast<int>(n));
  // A node on a loop has a reader; loops never run, but every dirty node is still listed once.
  for (std::size_t n = 0; n < graph.nodes.size(); ++n) walkFrom(static_cast<int>(n));
}

}  // namespace

std::vector<KGraphData::NodePtr> KRunOrder::Plan(const KGraphContext& context, const KGraphData& data) {
  DirtyGraph graph(context, data);
  // Textures alive at the peak of a node's branch: its inputs' branches run one after another,
  // each holding the results of those before it, and then the node holds its inputs and outputs.
  std::vector<int> need(graph.nodes.size(), 0);
  PostOrder(graph, [&](int n) {
    auto& inputs = graph.inputs[n];
    std::ranges::stable_sort(inputs, [&](int a, int b) { return need[a] > need[b]; });
    int peak = static_cast<int>(inputs.size() + graph.nodes[n]->GetOutputSlots().size());
    for (std::size_t i = 0; i < inputs.size(); ++i)
      peak = std::max(peak, need[inputs[i]] + static_cast<int>(i));
    need[n] = peak;
  });
  std::vector<KGraphData::NodePtr> order;
  order.reserve(graph.nodes.size());
  PostOrder(graph, [&](int n) { order.push_back(graph.nodes[n]); });
  return order;
}

}  // namespace Quorvel::Kiln
