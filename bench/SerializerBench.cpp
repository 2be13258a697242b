// Storing and loading a graph of 1,000 nodes and 1,000 edges, through JSON text as a file holds it.

#include <benchmark/benchmark.h>

#include "graph/KAbstractTextureNode.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"
#include "graph/KParameters.h"
#include "graph/KTypeRegistry.h"

namespace {

using namespace Quorvel::Kiln;

/// Two inputs and a few stored parameters, like a typical filter.
class KStoredBenchNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KStoredBenchNode, .title = "Stored Bench", .creationMenu = "Bench/Stored Bench", .icon = "",
                 .documentation = "")

 public:
  // The last argument of each AddSlot is the number Build's links refer to: 0 and 1 for the
  // inputs, 2 for the output. Renumbering here means changing Build too.
  const std::shared_ptr<KSlot> aSlot = AddSlot("A", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> bSlot = AddSlot("B", KSlotType::Input, KSlotDataType::RGBA, 1);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 2);
  KFloatParameter strength{0.5f};
  KColorParameter tint{Engine::Color(0.2f, 0.4f, 0.6f, 1.0f)};
  KIntParameter mode{3};

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }
  template <class V>
  void VisitStored(V& v) {
    // The base class visits its own stored fields first; without this call only the three
    // parameters below would be visited.
    KAbstractTextureNode::VisitStored(v);
    v("strength", strength);
    v("tint", tint);
    v("mode", mode);
  }

 protected:
  void Execute(KGraphContext context) override { benchmark::DoNotOptimize(&context); }
};

// Fills the graph with n nodes and n edges: n - 1 chain links plus one extra, so 1000 gives 999 +
// 1. Needs n of at least 2, as with 1 the extra edge would join the node to itself.
void Build(KGraph& graph, int n) {
  static constexpr KNodeKind kinds[] = {KNodeKind::Of<KStoredBenchNode>()};
  KTypeRegistry::RegisterNodeKinds(kinds);
  std::vector<std::shared_ptr<KStoredBenchNode>> nodes;
  for (int i = 0; i < n; ++i) {
    auto node = std::make_shared<KStoredBenchNode>();
    // Positions differ per node, so the stored numbers vary: node 3 sits at x 30, y 1.5.
    node->SetDrawState({Engine::Rect{i * 10.0f, i * 0.5f, 120, 80}});
    graph.GraphData()->AddNode(node);
    nodes.push_back(node);
  }
  auto link = [&](int from, int to, int slot) {
    graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(nodes[from]->GUID(), 2),
                                                       KSlotReference::Create(nodes[to]->GUID(), slot)));
  };
  for (int i = 1; i < n; ++i) link(i - 1, i, 0);
  // Goes to input 1 because the chain already feeds input 0 of the last node.
  link(0, n - 1, 1);
}

void BM_StoreGraph(benchmark::State& state) {
  KGraph graph;
  Build(graph, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(graph.Store().dump());
  // Stores once more, outside the timed loop, only to learn the text's length.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(graph.Store().dump().size()));
}
BENCHMARK(BM_StoreGraph)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LoadGraph(benchmark::State& state) {
  KGraph source;
  Build(source, static_cast<int>(state.range(0)));
  const std::string text = source.Store().dump();
  KGraph graph;
  // Parsing is timed along with loading. The same graph is reused, so from the second pass on Load
  // starts from one that is already filled.
  for (auto _ : state) graph.Load(Engine::Json::Parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadGraph)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
