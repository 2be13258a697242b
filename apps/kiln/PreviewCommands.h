#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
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
};

/// A command added to the program: the subcommand, and what runs when it was chosen.
struct CommandEntry {
  CLI::App* command = nullptr;
  std::function<int(std::ostream& out, std::ostream& err)> run;
};

/// Adds `preview`: executes a graph and renders its maps on a mesh into PNG files.
CommandEntry AddPreviewCommand(CLI::App& app);
/// Adds `view`: the same preview in a window that follows the graph file as it changes.
CommandEntry AddViewCommand(CLI::App& app);

/// Adds `serve`: the browser node editor over the graphs of a folder.
CommandEntry AddServeCommand(CLI::App& app);

/// Adds the options both commands share to `command`, filling `options`.
void AddPreviewOptions(CLI::App& command, PreviewOptions& options);

}  // namespace Quorvel::Kiln::Cli
