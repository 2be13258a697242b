// The editor's round trip on the server: a parameter change of a 20-node graph at 256 x 256, the
// run of the changed node and everything downstream (ExecuteAt), the graph's state as the edit's
// answer, and the PNG thumbnail of the graph's last node at 256 x 256, as kiln serve answers an
// edit and the thumbnail request after it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "KEditorSession.h"
#include "graph/KGraph.h"

namespace {

using namespace Quorvel::Kiln;
using Engine::Json::Value;

constexpr int kNodes = 20;

// Perlin Noise, then Transform 2D and Invert in turn, then an Output: one chain of `count` nodes.
std::unique_ptr<KEditorSession> ChainGraph(std::vector<std::string>& guids, int count = kNodes) {
  const auto file = std::filesystem::temp_directory_path() / "kiln-serve-bench.kiln";
  auto session = KEditorSession::Create("bench.kiln", file);
  session->Graph().SetBaseResolution({256, 256});
  Value ops = Value::array();
  for (int i = 0; i < count; ++i) {
    const char* type = i == 0           ? "Perlin Noise"
                       : i == count - 1 ? "Output"
                       : i % 2          ? "Transform 2D"
                                        : "Invert";
    guids.push_back(Engine::Guid::NewGuid().ToString());
    ops.push_back({{"op", "AddNode"},
                   {"type", type},
                   {"guid", guids.back()},
                   {"position", {{"x", i * 200}, {"y", 0}}}});
    if (i > 0)
      ops.push_back({{"op", "AddEdge"},
                     {"from", {{"node", guids[i - 1]}, {"slot", i == 1 ? 0 : 1}}},
                     {"to", {{"node", guids[i]}, {"slot", 0}}}});
  }
  session->Apply(ops);
  std::filesystem::remove(file);
  return session;
}

void BM_ParameterChangeToThumbnail(benchmark::State& state) {
  std::vector<std::string> guids;
  auto session = ChainGraph(guids);
  const Engine::Guid last = *Engine::Guid::TryParse(guids.back());
  // The first node: all 20 run again.
  const std::string changed = guids[state.range(0)];
  const char* parameter = state.range(0) == 0 ? "variant" : "rotation";
  std::size_t ran = 0, answer = 0, bytes = 0;
  int i = 0;
  for (auto _ : state) {
    const double value = (++i % 100) / 100.0;
    ran = session
              ->Apply(Value::array(
                  {{{"op", "SetParameter"}, {"node", changed}, {"name", parameter}, {"value", value}}}))
              .size();
    answer = session->State().dump().size();
    bytes = session->Thumbnail(last, std::nullopt, 256).size();
  }
  state.counters["nodes_run"] = static_cast<double>(ran);
  state.counters["answer_bytes"] = static_cast<double>(answer);
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ParameterChangeToThumbnail)
    ->Arg(0)
    ->Arg(kNodes / 2 + 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The server's own share of an edit, without a run: a node of a chain of N moved, and the state
// answered. What an edit costs besides the GPU work (taking it back when refused included).
void BM_EditAnswerWithoutRun(benchmark::State& state) {
  std::vector<std::string> guids;
  auto session = ChainGraph(guids, static_cast<int>(state.range(0)));
  const Value move = Value::array(
      {{{"op", "MoveNodes"}, {"nodes", {guids[guids.size() / 2]}}, {"delta", {{"x", 1}, {"y", 0}}}}});
  for (auto _ : state) {
    session->Apply(move);
    benchmark::DoNotOptimize(session->State().dump());
  }
}
BENCHMARK(BM_EditAnswerWithoutRun)->Arg(kNodes)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
