// What joining per-pixel draws saves: Solid Color, a chain of 20 per-pixel nodes and an Output at
// 2048 x 2048, warm, drawn a pass per node (`Execute`) and as a run for results (`ExecuteForResults`,
// the batch render's, which joins the chain into one program at both precisions), against the
// graph without the chain. Chains: 20 Inverts, and Invert, Contrast
// Brightness, HSL and Levels in turn. Also what a warm run for results makes: no texture, no program.
//   build/bench/kiln_bench --benchmark_filter=Fusion

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "WarmExecution.h"
#include "engine/JsonFields.h"
#include "engine/Object.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KNodeDescription.h"
#include "nodes/adjust/KLevelsNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/tone/KContrastBrightnessNode.h"
#include "nodes/tone/KHslNode.h"
#include "nodes/tone/KInvertNode.h"

namespace {

using namespace Quorvel::Kiln;
using NodePtr = std::shared_ptr<KAbstractTextureNode>;

enum Chain { kNone, kInverts, kMixed };

NodePtr MixedNode(int i) {
  switch (i % 4) {
    case 0:
      return std::make_shared<KInvertNode>();
    case 1: {
      auto node = std::make_shared<KContrastBrightnessNode>();
      SetParameter(*node, "contrast", Engine::Json::Value(0.3f));
      SetParameter(*node, "brightness", Engine::Json::Value(-0.1f));
      return node;
    }
    case 2: {
      auto node = std::make_shared<KHslNode>();
      SetParameter(*node, "hue", Engine::Json::Value(40));
      SetParameter(*node, "saturation", Engine::Json::Value(20));
      SetParameter(*node, "lightness", Engine::Json::Value(-10));
      return node;
    }
    default:
      break;
  }
  auto node = std::make_shared<KLevelsNode>();
  SetParameter(
      *node, "luminanceControl",
      Engine::Json::Parse(R"({"inLow": 0.05, "inMid": 0.45, "inHigh": 0.95, "outLow": 0, "outHigh": 1})"));
  return node;
}

void BM_Fusion(benchmark::State& state) {
  const auto chain = static_cast<Chain>(state.range(0));
  const bool forResults = state.range(1) != 0;
  KGraph graph;
  graph.SetBaseResolution({2048, 2048});
  graph.SetUseHighPrecision(state.range(2) != 0);
  NodePtr last = std::make_shared<KSolidColorNode>();
  graph.GraphData()->AddNode(last);
  for (int i = 0; chain != kNone && i < 20; ++i) {
    NodePtr node = chain == kInverts ? std::make_shared<KInvertNode>() : MixedNode(i);
    graph.GraphData()->AddNode(node);
    graph.GraphData()->AddEdge(
        std::make_shared<KEdge>(KSlotReference::Create(last->GUID(), last->GetMainOutputSlot()->Id()),
                                KSlotReference::Create(node->GUID(), 0)));
    last = node;
  }
  auto output = std::make_shared<KOutputNode>();
  graph.GraphData()->AddNode(output);
  graph.GraphData()->AddEdge(
      std::make_shared<KEdge>(KSlotReference::Create(last->GUID(), last->GetMainOutputSlot()->Id()),
                              KSlotReference::Create(output->GUID(), 0)));
  Bench::TimeWarmExecutions(state, graph, output->GUID(), forResults);
}
BENCHMARK(BM_Fusion)
    ->ArgNames({"chain", "forResults", "high"})
    ->ArgsProduct({{kNone, kInverts, kMixed}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
