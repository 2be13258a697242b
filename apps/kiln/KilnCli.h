#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace Quorvel::Kiln::Cli {

/// Exit statuses of the program.
enum ExitCode : int {
  kSuccess = 0,
  /// A graph could not be loaded, rendered or rewritten.
  kFailure = 1,
  /// The command line was not understood.
  kUsage = 2,
};

/// Runs the program on `args` (without the program name): the report goes to `out`, usage errors
/// and failures to `err` as lines beginning "error: "; a graph named "-" is read from `in`. Progress
/// lines are drawn only when `errIsTerminal`.
int Run(std::vector<std::string> args, std::ostream& out, std::ostream& err, std::istream& in,
        bool errIsTerminal = false);
/// The same with an empty standard input.
int Run(std::vector<std::string> args, std::ostream& out, std::ostream& err);
/// `Run` on the process's arguments, standard output and standard error. A failed write to standard
/// output makes the run fail with an error line naming the system's reason.
int Run(int argc, char** argv);

}  // namespace Quorvel::Kiln::Cli
