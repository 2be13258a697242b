#include <benchmark/benchmark.h>

#include "engine/scene/SceneManager.h"
#include "engine/scene/Time.h"
#include "game/Components.h"
#include "game/WaterGrid.h"

namespace {

Engine::Scene& MainScene() {
  static bool loaded = [] {
    Quorvel::Fenmark::RegisterComponents(Engine::SceneManager::Registry());
    Engine::SceneManager::SetSceneFolder(KILN_SOURCE_DIR "/resources/scenes");
    Engine::SceneManager::LoadScene("main");
    Engine::SceneManager::ApplyPendingLoad();
    return true;
  }();
  (void)loaded;
  return *Engine::SceneManager::GetActiveScene();
}

/// One frame of the main scene's components: the camera rig and the buoy floating.
void BM_MainSceneUpdate(benchmark::State& state) {
  Engine::Scene& scene = MainScene();
  for (auto _ : state) {
    Engine::Time::Advance(1 / 60.0f);
    scene.Update();
  }
}
BENCHMARK(BM_MainSceneUpdate);

/// Displacing the water grid of the main scene, per frame, by cells per side.
void BM_WaterGridDisplace(benchmark::State& state) {
  const auto* water = MainScene().Find("Water")->GetComponent<Quorvel::Fenmark::WaterSurface>();
  Quorvel::Fenmark::WaterGrid grid(static_cast<int>(state.range(0)), 400);
  double time = 0;
  for (auto _ : state) {
    grid.Displace(*water, {0, 0}, time += 1 / 60.0);
    benchmark::DoNotOptimize(grid.Positions().data());
  }
  state.counters["vertices"] = static_cast<double>(grid.Positions().size());
}
BENCHMARK(BM_WaterGridDisplace)->Arg(64)->Arg(96)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
