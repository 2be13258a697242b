#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Math.h"
#include "rendering/KMeshTessellation.h"
#include "rendering/KPreviewLighting.h"

namespace Engine {
class Material;
class Mesh;
class RenderTexture;
}  // namespace Engine

namespace Quorvel::Kiln {

class KPreviewMaps;
class KView3DEnvironmentSettings;

/// Draws the 3D preview: a mesh with a graph's maps, as a `KView3DEnvironmentSettings` sets it up.
///
/// The mesh is subdivided by the material's "_TessellationLevel" (cached per mesh and level),
/// scaled and moved so that it fits a sphere of radius `kFitRadius` at the origin, displaced, lit
/// in linear values by the two lights and the `Lighting` environment, exposed and tone mapped, and
/// written sRGB-encoded into a multisampled target, which is then copied to
/// the destination. The camera is the settings' orbiting camera with a vertical field of view of
/// `kFieldOfView` degrees.
class KPreviewRenderer {
 public:
  static constexpr float kFitRadius = 0.35f;
  /// World units a height of 1 moves the surface at full displacement strength.
  static constexpr float kDisplacementScale = 0.05f;
  static constexpr float kFieldOfView = 60.0f;
  static constexpr int kSamples = 4;
  /// The background, sRGB-encoded.
  static constexpr Engine::Color kBackground{0.145f, 0.155f, 0.17f, 1.0f};

  /// Throws `Engine::Exception` when the preview shader is missing.
  KPreviewRenderer();
  ~KPreviewRenderer();
  KPreviewRenderer(const KPreviewRenderer&) = delete;
  KPreviewRenderer& operator=(const KPreviewRenderer&) = delete;

  /// Binds `settings` and `maps` (which may be absent) to the material with `Setup`, then draws
  /// `mesh` (the background alone when absent) over all of `destination`, a `size` render
  /// texture, or the window when `destination` is absent. Leaves no render target active.
  void Render(const KView3DEnvironmentSettings& settings, const std::optional<KPreviewMaps>& maps,
              const std::shared_ptr<Engine::Mesh>& mesh,
              const std::shared_ptr<Engine::RenderTexture>& destination, Engine::Vector2Int size);

  /// The environment, exposure and tone mapper of the pictures drawn from now on.
  const KPreviewLighting& Lighting() const { return lighting_; }
  void SetLighting(const KPreviewLighting& lighting) { lighting_ = lighting; }

  /// Subdivided meshes made so far.
  std::size_t TessellationsMade() const { return tessellations_.MadeCount(); }

 private:
  std::shared_ptr<Engine::Material> material_;
  std::shared_ptr<Engine::RenderTexture> scene_;
  KTessellationCache tessellations_;
  KPreviewLighting lighting_;
};

/// The RGBA 8-bit pixels of `target`, bottom row first; leaves no render target active.
std::vector<std::uint8_t> ReadPixels8(const std::shared_ptr<Engine::RenderTexture>& target);

}  // namespace Quorvel::Kiln
