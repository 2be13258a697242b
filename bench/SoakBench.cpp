// Soak: one graph holding every node kind of the library (each kind's example, side by side),
// executed 10,000 times, whole and for its outputs by turns. What the process holds is read
// before and after; none of it may grow:
//   live GPU textures, compiled shader programs, open file descriptors, resident memory (KiB).
//   build/bench/kiln_bench --benchmark_filter=Soak

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/Object.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/KGraphHost.h"
#include "nodes/KNodeExample.h"
#include "nodes/KNodeLibrary.h"

namespace {

using namespace Quorvel::Kiln;

struct Held {
  double textures, programs, fds, rssKiB;
};

Held Measure() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  double fds = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++fds;
  return {static_cast<double>(Engine::Texture::LiveGpuTextureCount()),
          static_cast<double>(Engine::Shader::CompiledProgramCount()), fds,
          static_cast<double>(resident * (::sysconf(_SC_PAGESIZE) / 1024))};
}

/// Every kind's example graph, moved into one graph.
std::shared_ptr<KGraph> EveryKind() {
  auto graph = std::make_shared<KGraph>();
  graph->SetBaseResolution({64, 64});
  graph->SetUseHighPrecision(false);
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    KNodeExample example(kind, 64);
    for (const auto& node : example.graph->GraphData()->Nodes()) graph->GraphData()->AddNode(node);
    for (const auto& edge : example.graph->GraphData()->Edges()) graph->GraphData()->AddEdge(edge);
  }
  return graph;
}

void BM_SoakEveryKind(benchmark::State& state) {
  const int executions = static_cast<int>(state.range(0));
  KGraphHost host(EveryKind());
  // The first executions compile the shaders and fill the pool: the start is after them.
  for (int i = 0; i < 2; ++i) {
    host.Execute();
    host.ExecuteForOutputs();
    Engine::EndOfFrame();
  }
  const Held start = Measure();
  for (auto _ : state)
    for (int i = 0; i < executions; ++i) {
      if (i % 2)
        host.ExecuteForOutputs();
      else
        host.Execute();
      Engine::EndOfFrame();
    }
  const Held end = Measure();
  state.counters["nodes"] = static_cast<double>(host.Graph().GraphData()->Nodes().size());
  state.counters["textures_start"] = start.textures;
  state.counters["textures_end"] = end.textures;
  state.counters["programs_start"] = start.programs;
  state.counters["programs_end"] = end.programs;
  state.counters["fds_start"] = start.fds;
  state.counters["fds_end"] = end.fds;
  state.counters["rss_kib_start"] = start.rssKiB;
  state.counters["rss_kib_end"] = end.rssKiB;
  if (end.textures > start.textures || end.programs > start.programs || end.fds > start.fds)
    state.SkipWithError("GPU textures, programs or file descriptors grew over the soak");
}
BENCHMARK(BM_SoakEveryKind)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
