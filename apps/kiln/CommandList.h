#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}  // namespace CLI

namespace Quorvel::Kiln::Cli {

/// What a chosen command runs with: the program's streams, whether standard error is a terminal
/// (for progress lines), and the arguments it was parsed from (after the program's name).
struct CommandStreams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;
  std::vector<std::string> args;
};

/// A command added to the program: the subcommand with its options, and what runs when it was
/// chosen, reading the options the parse filled in.
struct CommandEntry {
  CLI::App* command = nullptr;
  std::function<int(const CommandStreams&)> run;
};

/// Each adds its command to `app`, declaring its options next to the code that runs it.
CommandEntry AddInfoCommand(CLI::App& app);
CommandEntry AddNewCommand(CLI::App& app);
CommandEntry AddValidateCommand(CLI::App& app);
CommandEntry AddFmtCommand(CLI::App& app);
CommandEntry AddRenderCommand(CLI::App& app);
CommandEntry AddNodesCommand(CLI::App& app);
CommandEntry AddDocsCommand(CLI::App& app);
CommandEntry AddPreviewCommand(CLI::App& app);
CommandEntry AddViewCommand(CLI::App& app);
CommandEntry AddServeCommand(CLI::App& app);
CommandEntry AddPlanCommand(CLI::App& app);
CommandEntry AddReportCommand(CLI::App& app);
CommandEntry AddExposeCommand(CLI::App& app);
CommandEntry AddExportCommand(CLI::App& app);

}  // namespace Quorvel::Kiln::Cli
