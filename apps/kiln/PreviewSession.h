#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GraphEdits.h"
#include "PreviewCommands.h"
#include "ResourceRoots.h"
#include "nodes/KGraphHost.h"
#include "rendering/KPreviewRenderer.h"
#include "rendering/KView3DEnvironmentSettings.h"

namespace Engine {
class RenderTexture;
}  // namespace Engine

namespace Quorvel::Kiln::Cli {

/// The graph, settings and renderer behind `kiln preview` and `kiln view`.
class PreviewSession {
 public:
  /// Applies `options` to the settings and picks the mesh. Throws `Engine::Exception` when a mesh
  /// file cannot be read, `UsageError` for a `--set` that is not TARGET.PARAM=VALUE.
  explicit PreviewSession(const PreviewOptions& options);
  PreviewSession(const PreviewSession&) = delete;
  PreviewSession& operator=(const PreviewSession&) = delete;

  KView3DEnvironmentSettings& Settings() { return settings_; }
  /// What the mesh file lacked and was made up for it, one line each.
  const std::vector<std::string>& MeshWarnings() const { return meshWarnings_; }
  KPreviewRenderer& Renderer() { return renderer_; }
  /// The graph shown, absent before the first successful `Load`.
  KGraph* Graph() { return host_ ? &host_->Graph() : nullptr; }

  /// Loads the graph file and executes it for its outputs; the new graph then replaces the shown
  /// one, whose textures are released. Throws `Engine::Exception` with the reason (the shown graph
  /// stays) when the file does not load whole or the graph does not execute, and `UsageError` for a
  /// `--set` the graph refuses. Returns a warning for a graph without an Output node of a usage the
  /// preview shows (any but None and Opacity), which previews the neutral material; else empty.
  std::string Load(const std::filesystem::path& file);

  /// The mesh the settings pick. Throws `Engine::Exception` when it is absent (a built-in mesh
  /// whose resource is missing or broken).
  std::shared_ptr<Engine::Mesh> Mesh() const;

  /// Draws the preview into `destination` (the window when absent) of `size` pixels.
  void Render(const std::shared_ptr<Engine::RenderTexture>& destination, Engine::Vector2Int size);

 private:
  // First, so that the folders stay while the graph that loads from them goes.
  ResourceRootsScope resourceRoots_;
  KView3DEnvironmentSettings settings_;
  KPreviewRenderer renderer_;
  std::optional<KGraphHost> host_;
  std::vector<std::string> meshWarnings_;
  std::optional<Engine::Vector2Int> resolution_;
  long long seed_;
  std::vector<ParameterAssignment> assignments_;
};

/// Applies the settings values of `options` (camera, distance, light angle, tessellation,
/// displacement, mesh) to `settings` and returns what a mesh file lacked and was made up for it
/// (`KMeshFiles::Read`). Throws `Engine::Exception` when a mesh file cannot be read.
std::vector<std::string> ApplyPreviewOptions(const PreviewOptions& options,
                                             KView3DEnvironmentSettings& settings);

}  // namespace Quorvel::Kiln::Cli
