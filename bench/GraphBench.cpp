// Per-node cost of running a graph whose nodes draw nothing: context, links, dirty set, execution
// wrapper and observers. Also how making a context grows with the graph.

#include <benchmark/benchmark.h>

#include "graph/KAbstractTextureNode.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"

namespace {

using namespace Quorvel::Kiln;

/// Pulls each of its inputs and draws nothing.
class KPassNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KPassNode, .title = "Pass", .creationMenu = "Bench/Pass", .icon = "", .documentation = "")

 public:
  // The output slot has id 0 and input i has id i + 1, so a node with two inputs uses ids 0, 1 and
  // 2. `Out` and `In` build their references from the same numbering and have to change with it.
  // With 0 inputs the node is a pure source.
  explicit KPassNode(int inputs = 1) {
    for (int i = 0; i < inputs; ++i)
      inputSlots.push_back(AddSlot("In", KSlotType::Input, KSlotDataType::RGBA, i + 1));
  }
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 0);
  std::vector<std::shared_ptr<KSlot>> inputSlots;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }
  KSlotReference Out() const { return KSlotReference::Create(guid, 0); }
  KSlotReference In(int i) const { return KSlotReference::Create(guid, i + 1); }

 protected:
  // Asking the context for each input is the node's whole work; `DoNotOptimize` keeps the unused
  // results from being dropped.
  void Execute(KGraphContext context) override {
    for (const auto& slot : inputSlots)
      benchmark::DoNotOptimize(context.GetInputTexture(KSlotReference::Create(guid, slot->Id())));
  }
};

std::shared_ptr<KPassNode> Add(KGraph& graph, int inputs = 1) {
  auto node = std::make_shared<KPassNode>(inputs);
  graph.GraphData()->AddNode(node);
  return node;
}

void Link(KGraph& graph, const KSlotReference& from, const KSlotReference& to) {
  graph.GraphData()->AddEdge(std::make_shared<KEdge>(from, to));
}

/// One no-op observer on each side, as an editor would keep.
struct Observed {
  // Held as members because the destructor must give `Remove` the same callbacks that the
  // constructor gave `Add`.
  KAbstractTextureNode::NodeExecutionCallback before = KAbstractTextureNode::ExecutionObservers::Make(
      [](KAbstractTextureNode& node, const KExecutionMetadata&) { benchmark::DoNotOptimize(&node); });
  KAbstractTextureNode::NodeExecutionCallback after = KAbstractTextureNode::ExecutionObservers::Make(
      [](KAbstractTextureNode&, const KExecutionMetadata& m) { benchmark::DoNotOptimize(m.format); });
  // The observer lists belong to the node class rather than to one graph, so without the removal
  // in the destructor these callbacks would also run in later benchmarks.
  Observed() {
    KAbstractTextureNode::OnBeforeExecuting().Add(before);
    KAbstractTextureNode::OnAfterExecuting().Add(after);
  }
  ~Observed() {
    KAbstractTextureNode::OnBeforeExecuting().Remove(before);
    KAbstractTextureNode::OnAfterExecuting().Remove(after);
  }
};

// The counter is nodes times iterations over time, inverted, which gives seconds per node: 1000
// nodes run 10 times in 0.02 s give 0.02 / 10000 = 2 microseconds.
void PerNode(benchmark::State& state, std::int64_t nodes) {
  state.counters["per_node"] =
      benchmark::Counter(static_cast<double>(nodes),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Listed last-first, so every node is pulled by its successor: the deepest re-entrant walk.
void BM_ExecuteChain(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  KGraph graph;
  std::vector<std::shared_ptr<KPassNode>> chain(n);
  for (int i = n - 1; i >= 0; --i) chain[i] = Add(graph);
  // The input of `chain[0]` stays unlinked, which ends the walk; 1000 nodes get 999 edges.
  for (int i = 1; i < n; ++i) Link(graph, chain[i - 1]->Out(), chain[i]->In(0));
  Observed observed;
  for (auto _ : state) graph.Execute();
  PerNode(state, n);
}
BENCHMARK(BM_ExecuteChain)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The opposite shape to the chain: one sink pulls n - 1 sources that have no inputs, so the walk
// is wide but only one step deep. For n = 1000 that is 999 sources and the sink.
void BM_ExecuteFanIn(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  KGraph graph;
  auto sink = Add(graph, n - 1);
  for (int i = 0; i < n - 1; ++i) Link(graph, Add(graph, 0)->Out(), sink->In(i));
  Observed observed;
  for (auto _ : state) graph.Execute();
  PerNode(state, n);
}
BENCHMARK(BM_ExecuteFanIn)->Arg(1000)->Unit(benchmark::kMicrosecond);

/// n nodes and n edges: a chain on the first input and one long link on the second.
void BuildTwoInputChain(KGraph& graph, int n) {
  std::vector<std::shared_ptr<KPassNode>> nodes;
  for (int i = 0; i < n; ++i) nodes.push_back(Add(graph, 2));
  for (int i = 1; i < n; ++i) Link(graph, nodes[i - 1]->Out(), nodes[i]->In(0));
  // Needs n of at least 2, since for 1 this would link the node to itself.
  Link(graph, nodes[0]->Out(), nodes[n - 1]->In(1));
}

void BM_ContextCreate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  KGraph graph;
  BuildTwoInputChain(graph, n);
  // The context is made and dropped within the iteration, so its destruction is timed too.
  for (auto _ : state) benchmark::DoNotOptimize(KGraphContext::Create(graph));
  PerNode(state, n);
}
// `Range` yields both ends and the powers of two between them: 1250, 2048, 4096, 8192 and 10000. A
// flat `per_node` across them means linear growth.
BENCHMARK(BM_ContextCreate)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMicrosecond);

void BM_WholeGraphLoopTest(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  KGraph graph;
  BuildTwoInputChain(graph, n);
  // Made once outside the loop so that only the test is timed. Every edge runs from a lower node
  // index to a higher one, so there is no loop to find.
  auto context = KGraphContext::Create(graph);
  for (auto _ : state) benchmark::DoNotOptimize(context.HasConnectionLoop());
  PerNode(state, n);
}
BENCHMARK(BM_WholeGraphLoopTest)->RangeMultiplier(2)->Range(1250, 10000)->Unit(benchmark::kMicrosecond);

}  // namespace
