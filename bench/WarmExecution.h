#pragma once

#include <benchmark/benchmark.h>

#include "engine/Object.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture.h"
#include "graph/KGraph.h"

namespace Quorvel::Kiln::Bench {

/// Times warm executions of `graph`, each finished on the GPU: `Execute`, or a run for the results
/// of `output` when `forResults`. Two runs come first, since a run for results takes the textures
/// the one before handed back; the counters say how many textures and programs the timed runs
/// made, which is zero when nothing is re-made. Cleans the graph up afterwards.
inline void TimeWarmExecutions(benchmark::State& state, KGraph& graph, const Engine::Guid& output,
                               bool forResults) {
  const auto execute = [&] {
    forResults ? graph.ExecuteForResults({output}) : graph.Execute();
    Engine::GL::Finish();
    Engine::EndOfFrame();
  };
  execute();
  execute();
  const int textures = Engine::Texture::LiveGpuTextureCount();
  const int programs = Engine::Shader::CompiledProgramCount();
  for (auto _ : state) execute();
  state.counters["textures created"] = Engine::Texture::LiveGpuTextureCount() - textures;
  state.counters["programs compiled"] = Engine::Shader::CompiledProgramCount() - programs;
  graph.CleanUp();
  Engine::EndOfFrame();
}

}  // namespace Quorvel::Kiln::Bench
