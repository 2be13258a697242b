// plan: render's arguments, and the jobs they make printed as JSON lines instead of drawn.
#include <CLI/CLI.hpp>

#include "RenderArguments.h"

namespace Quorvel::Kiln::Cli {

CommandEntry AddPlanCommand(CLI::App& app) {
  auto* command = app.add_subcommand(
      "plan",
      "Print the jobs that render would run with these arguments, one JSON line each (job, graph, seed, "
      "variant, values, files), without drawing.");
  return {command, AddRenderArguments(command, true)};
}

}  // namespace Quorvel::Kiln::Cli
