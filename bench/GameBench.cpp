#include <benchmark/benchmark.h>

#include "engine/ImageCodecs.h"
#include "engine/gpu/GL.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Time.h"
#include "game/Components.h"
#include "game/SceneRenderer.h"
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

/// A whole frame of the main scene as the game runs it: the components' update, the
/// water grid, the draws, and the GPU finishing them (on llvmpipe the pixels are shaded here).
/// The window's buffer swap is not included; fenmark --stats reports it.
void BM_MainSceneFrame(benchmark::State& state) {
  Engine::Scene& scene = MainScene();
  auto target = std::make_shared<Engine::RenderTexture>(static_cast<int>(state.range(0)),
                                                        static_cast<int>(state.range(1)), 24,
                                                        Engine::RenderTextureFormat::ARGB32);
  // Labels as blocks: the library has no font, and text costs one cached texture per label.
  Quorvel::Fenmark::SceneRenderer renderer([](const std::string& text, int px) {
    Quorvel::Fenmark::TextImage image{static_cast<int>(text.size()) * px / 2, px, {}};
    image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 255);
    return image;
  });
  if (state.range(2)) {
    auto ripples = Engine::Texture2D::FromImage(
        Engine::ImageConversion::Decode(KILN_SOURCE_DIR "/resources/scenes/Resources/Textures/SeaRipples.png",
                                        Engine::PixelDepth::UInt8),
        /*mipChain=*/true);
    ripples->SetWrapMode(Engine::TextureWrapMode::Repeat);
    ripples->SetFilterMode(Engine::FilterMode::Bilinear);
    renderer.SetWaterDetailTexture(ripples, 8);
  }
  for (int warm = 0; warm < 3; ++warm) renderer.Render(scene, target);  // compiles the programs
  Engine::GL::Finish();
  for (auto _ : state) {
    Engine::Time::Advance(1 / 60.0f);
    scene.Update();
    renderer.Render(scene, target);
    Engine::GL::Finish();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Width, height, and whether the ripples come from the ripple map (1) or are computed (0).
BENCHMARK(BM_MainSceneFrame)
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    ->Args({640, 360, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
