// What a warm Splatter execution costs, and where its time goes: placement on the CPU, reading
// the four maps back, and the draws.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Object.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/patterns/KBrickNode.h"
#include "nodes/patterns/KCheckerboardNode.h"
#include "nodes/patterns/KShapeNode.h"
#include "nodes/splatter/KSplatterNode.h"

namespace {

using namespace Quorvel::Kiln;

void Link(KGraph& graph, const KAbstractTextureNode& from, int out, const KAbstractTextureNode& to, int in) {
  graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(from.GUID(), out),
                                                     KSlotReference::Create(to.GUID(), in)));
}

/// 64 x 64 tiles of one instance: 4,096 bell-shaped checkerboard copies at 1024 x 1024, RGBA8.
/// With `maps`, all four maps are linked to a gray output that is 1 everywhere (a brick wall
/// without mortar), so the same instances are drawn and the difference is the maps' read-back.
void BM_Splatter4096(benchmark::State& state) {
  const bool maps = state.range(0) != 0;
  KGraph graph;
  graph.SetBaseResolution({1024, 1024});
  graph.SetUseHighPrecision(false);
  auto shape = std::make_shared<KShapeNode>();
  shape->SetShape(KShapeNode::KShapeParameter(KShapeNode::KShape::Bell));
  auto colors = std::make_shared<KCheckerboardNode>();
  auto ones = std::make_shared<KBrickNode>();
  ones->SetGapSize(KFloatParameter(0));
  auto splatter = std::make_shared<KSplatterNode>();
  splatter->SetTileX(KIntParameter(64));
  splatter->SetTileY(KIntParameter(64));
  splatter->SetHueVariation(KIntParameter(60));
  for (const std::shared_ptr<KAbstractTextureNode>& node :
       {std::shared_ptr<KAbstractTextureNode>(shape), std::shared_ptr<KAbstractTextureNode>(colors),
        std::shared_ptr<KAbstractTextureNode>(ones), std::shared_ptr<KAbstractTextureNode>(splatter)})
    graph.GraphData()->AddNode(node);
  Link(graph, *colors, 0, *splatter, 1);
  Link(graph, *shape, 0, *splatter, 2);
  if (maps)
    for (int slot = 3; slot <= 6; ++slot) Link(graph, *ones, 0, *splatter, slot);
  graph.Execute();
  Engine::GL::Finish();
  Engine::EndOfFrame();
  for (auto _ : state) {
    graph.ExecuteAt(splatter->GUID());
    Engine::GL::Finish();
    Engine::EndOfFrame();
  }
  graph.CleanUp();
  Engine::EndOfFrame();
}
BENCHMARK(BM_Splatter4096)->Arg(0)->Arg(1)->ArgName("maps")->UseRealTime()->Unit(benchmark::kMillisecond);

/// Placement alone: 4,096 candidates over four 256 x 256 maps.
void BM_SplatterPlacement4096(benchmark::State& state) {
  KSplatterNode splatter;
  splatter.SetTileX(KIntParameter(64));
  splatter.SetTileY(KIntParameter(64));
  splatter.SetMaskThreshold(KFloatParameter(0));
  Engine::Texture2D map(256, 256, Engine::TextureFormat::RGBA32, false);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) map.SetPixel(x, y, Engine::Color((x ^ y) / 255.0f, 0, 0, 1));
  for (auto _ : state) benchmark::DoNotOptimize(splatter.GetMatrices(map, map, map, map));
}
BENCHMARK(BM_SplatterPlacement4096)->Unit(benchmark::kMicrosecond);

}  // namespace
