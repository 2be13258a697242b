#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace CLI {
class App;
}  // namespace CLI

namespace Quorvel::Kiln::Cli {

/// What `kiln preview` and `kiln view` were asked to show.
struct PreviewOptions {
  std::filesystem::path graph;
  /// "plane", "cube", "sphere", "cylinder", "torus" (letter case ignored) or a mesh file.
  std::string mesh = "plane";
  Engine::Vector2Int size{1024, 1024};
  /// Pitch (-90..90) and yaw in degrees.
  std::optional<Engine::Vector2> camera;
  std::optional<float> distance;
  std::optional<float> lightAngle;
  std::optional<int> tessellation;
  std::optional<float> displacement;
  /// Resource folders searched before the graph's own.
  std::vector<std::filesystem::path> resourceRoots;
  /// As `kiln render`'s: the graph's base resolution for this run, `--set` assignments and the seed
  /// offset, applied each time the graph is loaded.
  std::optional<Engine::Vector2Int> resolution;
  std::vector<std::string> sets;
  long long seed = 0;
  /// "studio", "sky" or "none" (letter case ignored), and stops of exposure.
  std::string environment = "studio";
  float exposure = 0;
};

/// Adds the options `preview` and `view` share to `command`, filling `options`.
void AddPreviewOptions(CLI::App& command, PreviewOptions& options);

}  // namespace Quorvel::Kiln::Cli
