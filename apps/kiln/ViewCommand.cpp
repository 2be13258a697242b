// view: the preview in an SDL window that follows the graph file as it is saved (the program
// kiln-view).
#include "ViewCommand.h"

#include <CLI/CLI.hpp>

#include "CommandPrograms.h"
#include "KilnCli.h"

namespace Quorvel::Kiln::Cli {

CommandEntry AddViewCommand(CLI::App& app) {
  auto run = std::make_shared<ViewRun>();
  run->options.size = {1280, 720};
  auto* command = app.add_subcommand("view",
                                     "Show the preview in a window: drag turns the camera, shift-drag the "
                                     "lights, the wheel zooms, keys 1-6 pick "
                                     "the mesh; the graph is shown again whenever its file is saved.");
  AddPreviewOptions(*command, run->options);
  command->add_option("--frames", run->frames, "Run this many frames, then exit (0: until closed)")
      ->check(CLI::NonNegativeNumber);
  command->add_option("--screenshot", run->screenshot,
                      "Save the last frame as this PNG file (needs --frames)");
  command->add_flag("--stats", run->stats, "Print the mean frame time and rate at exit");
  return {command, [run](const CommandStreams& io) {
            // Checked here, so that a command line kiln-view would refuse starts nothing.
            if (!run->screenshot.empty() && run->frames == 0) {
              io.err << "error: --screenshot needs --frames; see 'kiln view --help'.\n";
              return static_cast<int>(kUsage);
            }
            return viewRunHere ? viewRunHere(*run, io.out, io.err) : RunInProgram("kiln-view", io);
          }};
}

}  // namespace Quorvel::Kiln::Cli
