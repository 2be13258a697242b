/*
 * Runs one kiln command from its arguments to an exit status. The process entry wraps standard
 * output in a stream that remembers write errors and calls the main Run, which registers the
 * commands, rejects an unknown name, parses, and runs the entry whose command was parsed. Commands
 * report failure by status or by exception, and the catch blocks at the end turn exceptions into
 * an error line and a status.
 */
#include "KilnCli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <sstream>
#include <system_error>

#include "CliOptions.h"
#include "CommandList.h"
#include "StandardOutput.h"
#include "graph/KVersionInfo.h"

namespace Quorvel::Kiln::Cli {

namespace {

/// "error: 'rendr' is not a kiln command; did you mean 'render'? See 'kiln --help'.", the question
/// only when a command is near enough.
std::string UnknownCommandLine(const CLI::App& app, const std::string& name) {
  std::string best;
  // One more than the largest accepted distance, which grows with the name: "rendr" has 5 letters,
  // so max(2, 1) + 1 = 3 accepts up to 2 edits, while 12 letters accept up to 4.
  std::size_t bestDistance = std::max<std::size_t>(2, name.size() / 3) + 1;
  for (const CLI::App* command : app.get_subcommands({})) {
    const std::size_t distance = EditDistance(name, command->get_name());
    const bool prefix = command->get_name().starts_with(name) && !name.empty();
    if (prefix || distance < bestDistance) {
      best = command->get_name();
      // Zero cannot be undercut, so a command that begins with the typed name beats every near
      // miss. Among several such commands the last one listed wins.
      bestDistance = prefix ? 0 : distance;
    }
  }
  std::string line = "error: '" + name + "' is not a kiln command";
  if (!best.empty()) return line + "; did you mean '" + best + "'? See 'kiln --help'.\n";
  return line + "; see 'kiln --help'.\n";
}

}  // namespace

int Run(std::vector<std::string> args, std::ostream& out, std::ostream& err, std::istream& in,
        bool errIsTerminal) {
  CLI::App app{"Renders, describes, checks and formats Kiln texture graphs (.kiln files).", "kiln"};
  app.set_version_flag("--version", KVersionInfo::ProductNameAndVersion());
  app.require_subcommand(1);

  // In the order `kiln --help` lists them.
  const CommandEntry commands[] = {AddInfoCommand(app),    AddNewCommand(app),    AddValidateCommand(app),
                                   AddFmtCommand(app),     AddRenderCommand(app), AddPlanCommand(app),
                                   AddReportCommand(app),  AddNodesCommand(app),  AddDocsCommand(app),
                                   AddPreviewCommand(app), AddViewCommand(app),   AddServeCommand(app),
                                   AddExposeCommand(app),  AddExportCommand(app)};

  // Done before the parse so that the error can suggest a command. Arguments starting with a dash,
  // such as --help, are left to the parser.
  if (!args.empty() && !args[0].starts_with('-') &&
      std::ranges::none_of(commands,
                           [&](const CommandEntry& c) { return c.command->get_name() == args[0]; })) {
    err << UnknownCommandLine(app, args[0]);
    return kUsage;
  }
  const std::string command = args.empty() || args[0].starts_with('-') ? "" : args[0];
  // Copied before the reversal below, so the commands see the arguments in the order they were
  // typed.
  const std::vector<std::string> given = args;
  try {
    // CLI11 takes a vector of arguments in reverse order.
    std::reverse(args.begin(), args.end());
    app.parse(args);
  } catch (const CLI::Success& e) {
    // Help and version requests arrive as exceptions too. They must be caught before ParseError,
    // their base class, or they would be reported as errors.
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    err << "error: " << e.what() << "; see 'kiln " << (command.empty() ? "" : command + " ") << "--help'.\n";
    return kUsage;
  }

  try {
    const CommandStreams streams{in, out, err, errIsTerminal, given};
    // A CLI11 command converts to true once the parse has met it.
    for (const auto& entry : commands)
      if (*entry.command) return entry.run(streams);
    return kUsage;  // unreachable: the parse requires one command
  } catch (const UsageError& e) {
    // Comes before the general handler so that a wrong argument found while running gives the
    // usage status, not the failure status.
    err << "error: " << e.what() << "\n";
    return kUsage;
  } catch (const std::exception& e) {
    err << "error: " << e.what() << "\n";
    return kFailure;
  }
}

int Run(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  std::istringstream nothing;
  return Run(std::move(args), out, err, nothing);
}

int Run(int argc, char** argv) {
  // The minimum skips the program name, yet stays within bounds when argc is 0.
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  FdOutputStream out(STDOUT_FILENO);
  const int status = Run(std::move(args), out, std::cerr, std::cin, isatty(STDERR_FILENO) == 1);
  // Asked only after the run, when all output has been written. A write error overrides even a
  // successful status, because the reader did not get the whole report.
  if (const int error = out.Finish()) {
    std::cerr << "error: cannot write to standard output: " << std::generic_category().message(error)
              << ".\n";
    return kFailure;
  }
  return status;
}

}  // namespace Quorvel::Kiln::Cli
