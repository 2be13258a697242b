#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/scene/Scene.h"
#include "game/TextImage.h"

namespace Engine {
class RenderTexture;
class Texture;
}  // namespace Engine

namespace Quorvel::Fenmark {

/// Draws a scene into the window: the sky, water surfaces and beacons as its camera sees them,
/// lit by its light, then its labels and buttons on top.
class SceneRenderer {
 public:
  explicit SceneRenderer(TextSource text);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Draws `scene` over the whole window of `screen` pixels, at the engine's current time.
  void Render(Engine::Scene& scene, Engine::Vector2Int screen);
  /// Draws `scene` into `target`, which needs a depth buffer, and leaves no target active.
  /// Throws `ArgumentNullException` when `target` is absent.
  void Render(Engine::Scene& scene, const std::shared_ptr<Engine::RenderTexture>& target);

  /// The texture the water's small ripples are shaded with (its red and green channels a slope,
  /// 0.5 meaning flat), tiled every `tileSize` world units. Without one the ripples are computed.
  /// This is where a texture rendered by a Kiln graph at start-up goes.
  void SetWaterDetailTexture(std::shared_ptr<Engine::Texture> texture, float tileSize);

  /// RGBA 8-bit pixels of what was last drawn into the window, rows bottom-up.
  std::vector<std::uint8_t> ReadPixels(Engine::Vector2Int screen);
  /// RGBA 8-bit pixels of `target`, rows bottom-up; leaves no target active.
  std::vector<std::uint8_t> ReadPixels(const std::shared_ptr<Engine::RenderTexture>& target);

 private:
  void Draw(Engine::Scene& scene, const std::shared_ptr<Engine::RenderTexture>& target,
            Engine::Vector2Int screen);
  static std::vector<std::uint8_t> ReadBack(const std::shared_ptr<Engine::RenderTexture>& target,
                                            Engine::Vector2Int size);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Quorvel::Fenmark
