// What a Graph Instance adds to rendering the same nodes inline: a chain of 20 per-pixel nodes at
// 2048 x 2048, run for its Output, once in the graph itself and once as an instanced file fed the
// same source, timed alternately so that the machine's load weighs on both alike.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "BareGl.h"
#include "engine/Guid.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/GpuDevice.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "nodes/graphs/KGraphInputNode.h"
#include "nodes/graphs/KGraphInstanceNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/tone/KContrastBrightnessNode.h"
#include "nodes/tone/KInvertNode.h"

namespace {

using namespace Quorvel::Kiln;
namespace fs = std::filesystem;

constexpr int kSize = 2048;
// The loop in AddChain alternates by index: even ones add contrast and brightness, odd ones
// invert, so 20 gives ten of each and the chain ends on an invert.
constexpr int kChain = 20;

void Link(KGraph& graph, const KAbstractTextureNode& from, int out, const KAbstractTextureNode& to, int in) {
  graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(from.GUID(), out),
                                                     KSlotReference::Create(to.GUID(), in)));
}

/// `source` through 20 nodes into an Output "out"; returns the Output.
std::shared_ptr<KOutputNode> AddChain(KGraph& graph, const KAbstractTextureNode& source, int sourceSlot) {
  // A raw pointer is enough here: each node's local shared_ptr ends with its loop pass, and the
  // graph's data keeps the node alive for the next link.
  const KAbstractTextureNode* previous = &source;
  int previousSlot = sourceSlot;
  for (int i = 0; i < kChain; ++i) {
    std::shared_ptr<KAbstractTextureNode> node;
    if (i % 2)
      node = std::make_shared<KInvertNode>();
    else
      node = std::make_shared<KContrastBrightnessNode>();
    graph.GraphData()->AddNode(node);
    Link(graph, *previous, previousSlot, *node, 0);
    previous = node.get();
    // The output slot's id differs between node kinds, so it is asked of the node and not assumed
    // to be 0.
    previousSlot = node->GetMainOutputSlot()->Id();
  }
  auto output = std::make_shared<KOutputNode>();
  output->SetOutputId(KStringParameter(std::optional<std::string>("out")));
  graph.GraphData()->AddNode(output);
  Link(graph, *previous, previousSlot, *output, 0);
  return output;
}

void BM_InstanceVersusInline(benchmark::State& state) {
  Engine::GpuDevice::EnsureContext();
  // A fresh Guid gives each run its own directory, so the remove_all at the end cannot delete the
  // files of another run.
  const fs::path dir =
      fs::temp_directory_path() / ("kiln-instance-bench-" + Engine::Guid::NewGuid().ToString());
  fs::create_directories(dir);
  {
    // The inner graph lives only in this block; what remains of it for the measurement is the
    // saved chain.kiln.
    KGraph inner;
    auto input = std::make_shared<KGraphInputNode>();
    input->SetInputId(KStringParameter(std::optional<std::string>("in")));
    inner.GraphData()->AddNode(input);
    AddChain(inner, *input, 0);
    KGraphFile::Save(inner, dir / "chain.kiln");
  }
  const bool high = state.range(0) != 0;
  KGraph inlined;
  inlined.SetBaseResolution({kSize, kSize});
  inlined.SetUseHighPrecision(high);
  auto inlineSource = std::make_shared<KSolidColorNode>();
  inlined.GraphData()->AddNode(inlineSource);
  const auto inlineOutput = AddChain(inlined, *inlineSource, 0);

  KGraph instanced;
  instanced.SetBaseResolution({kSize, kSize});
  instanced.SetUseHighPrecision(high);
  auto source = std::make_shared<KSolidColorNode>();
  auto instance = std::make_shared<KGraphInstanceNode>();
  instance->SetGraphPath(KStringParameter(std::optional<std::string>("chain.kiln")));
  auto output = std::make_shared<KOutputNode>();
  for (const auto& node :
       std::initializer_list<std::shared_ptr<KAbstractTextureNode>>{source, instance, output})
    instanced.GraphData()->AddNode(node);
  // No castle.kiln is ever written. Its path only places the outer graph in the directory that
  // holds chain.kiln, which the instance names without a directory; this has to be set before
  // Resolve.
  Engine::Resources::SetGraphFile(dir / "castle.kiln");
  instance->Resolve();
  // The instance's slots are read only after Resolve, and their ids are taken from the slots
  // themselves.
  Link(instanced, *source, 0, *instance, instance->GetInputSlots().at(0)->Id());
  Link(instanced, *instance, instance->GetOutputSlots().at(0)->Id(), *output, 0);

  // Finish waits for the GPU, so a timed run covers the drawing and not just the issuing of calls;
  // ending the frame inside the run charges its cleanup to the graph that caused it.
  const auto run = [](KGraph& graph, const std::shared_ptr<KOutputNode>& out) {
    graph.ExecuteForResults({out->GUID()});
    Engine::GL::Finish();
    Engine::EndOfFrame();
  };
  // Each graph runs once untimed, keeping first-run costs out of the comparison.
  run(inlined, inlineOutput);
  run(instanced, output);
  // The results come back in the order of the callables, instance first. Times of 5000 and 4000
  // would be reported as 5 ms, 4 ms and a ratio of 1.25.
  const auto [instanceTime, inlineTime] = KilnBench::AlternateTimes(
      state, [&] { run(instanced, output); }, [&] { run(inlined, inlineOutput); });
  state.counters["instance_ms"] = instanceTime / 1000;
  state.counters["inline_ms"] = inlineTime / 1000;
  state.counters["ratio"] = instanceTime / inlineTime;
  state.counters["inner runs"] = static_cast<double>(instance->InnerRuns());
  // Both graphs and the instance are released before the frame ends, and the directory goes last,
  // once the graph file no longer points into it.
  inlined.CleanUp();
  instanced.CleanUp();
  instance->Dispose();
  Engine::EndOfFrame();
  Engine::Resources::ClearGraphFile();
  fs::remove_all(dir);
}
BENCHMARK(BM_InstanceVersusInline)
    ->ArgNames({"high"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
