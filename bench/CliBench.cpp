// The kiln commands that read a graph without drawing it, in-process, on a graph file of 1,000
// nodes and 999 edges (a Solid Color, a chain of Invert nodes, an Output).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "KilnCli.h"
#include "engine/Guid.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/tone/KInvertNode.h"

namespace {

using namespace Quorvel::Kiln;

// Times CLI commands by calling the entry point directly, without starting a process. Each
// benchmark first builds a chain graph in memory and saves it under a fresh GUID in the temporary
// directory, so runs do not collide. The loop then runs the command on that file, and the file is
// removed at the end.
std::filesystem::path ChainFile(KGraphLayout layout) {
  KGraph graph;
  auto data = graph.GraphData();
  std::shared_ptr<KAbstractTextureNode> previous = std::make_shared<KSolidColorNode>();
  data->AddNode(previous);
  int previousSlot = 0;
  auto link = [&](const std::shared_ptr<KAbstractTextureNode>& node, int inputSlot) {
    data->AddNode(node);
    data->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(previous->GUID(), previousSlot),
                                          KSlotReference::Create(node->GUID(), inputSlot)));
    previous = node;
    // The first node is linked from its slot 0; the Invert nodes take input on 0 and give output
    // on 1.
    previousSlot = 1;
  };
  // One source, 998 Invert nodes and one output make 1,000 nodes; each link call adds one edge,
  // hence 999.
  for (int i = 0; i < 998; ++i) link(std::make_shared<KInvertNode>(), 0);
  link(std::make_shared<KOutputNode>(), 0);
  const auto file = std::filesystem::temp_directory_path() /
                    ("kiln-bench-" + Engine::Guid::NewGuid().ToString() + KGraphFile::kExtension.data());
  KGraphFile::Save(graph, file, layout);
  return file;
}

/// Runs `kiln <command> <graph> <options>`; argument 1 reads the expanded layout.
void RunCommand(benchmark::State& state, const char* command, std::vector<std::string> options) {
  const auto file = ChainFile(state.range(0) ? KGraphLayout::Expanded : KGraphLayout::Canonical);
  std::vector<std::string> args = {command, file.string()};
  args.insert(args.end(), options.begin(), options.end());
  for (auto _ : state) {
    // Fresh streams each time keep output from piling up across iterations.
    std::ostringstream out, err;
    // A failing command marks the benchmark as failed with its own error text.
    if (Cli::Run(args, out, err) != Cli::kSuccess) state.SkipWithError(err.str().c_str());
    benchmark::DoNotOptimize(out.str());
  }
  std::filesystem::remove(file);
}

void BM_Info(benchmark::State& state) { RunCommand(state, "info", {}); }
void BM_InfoJson(benchmark::State& state) { RunCommand(state, "info", {"--json"}); }
void BM_Validate(benchmark::State& state) { RunCommand(state, "validate", {}); }

}  // namespace

BENCHMARK(BM_Info)->ArgName("expanded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfoJson)->ArgName("expanded")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validate)->ArgName("expanded")->Arg(0)->Unit(benchmark::kMillisecond);
