// serve: the browser node editor over the graphs of a folder (the program kiln-serve).
#include "ServeCommand.h"

#include <CLI/CLI.hpp>

#include "CommandPrograms.h"

namespace Quorvel::Kiln::Cli {

CommandEntry AddServeCommand(CLI::App& app) {
  // Shared with the callback, because parsing fills the options after this function has returned.
  auto options = std::make_shared<ServeOptions>();
  auto* command = app.add_subcommand("serve", "Edit the graphs of a folder in the browser node editor.");
  // `default_str` only sets the default shown in the help; the value used comes from
  // `ServeOptions`, so the two have to be changed together.
  command->add_option("folder", options->folder, "Folder of .kiln files")
      ->check(CLI::ExistingDirectory)
      ->default_str(".");
  command->add_option("--port", options->port, "Port to listen on (any free one without it)")
      ->check(CLI::Range(0, 65535));
  command->add_option("--host", options->host, "Address to listen on")->default_str("127.0.0.1");
  command->add_flag("--open", options->open, "Open the editor in the desktop's browser");
  // The pointer is read when the command runs, not when it is registered, so setting it any time
  // before then takes effect.
  return {command, [options](const CommandStreams& io) {
            return serveRunHere ? serveRunHere(*options, io.out, io.err) : RunInProgram("kiln-serve", io);
          }};
}

}  // namespace Quorvel::Kiln::Cli
