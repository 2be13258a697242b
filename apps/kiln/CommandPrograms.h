#pragma once

#include <string>
#include <vector>

#include "CommandList.h"

namespace Quorvel::Kiln::Cli {

/// `view` (SDL2) and `serve` (cpp-httplib, OpenSSL) are programs of their own, kiln-view and
/// kiln-serve, so that no other command pays at start for mapping and binding their libraries. kiln
/// declares and checks their options as it does every command's, then runs the program in its own
/// place with the same arguments: the process, its streams, signals and exit status stay the
/// command's. The program sets its command's run before parsing the arguments again.
///
/// Replaces this process by `program`, found beside the running one or else in the library's module
/// folder, with `args` (the arguments after the program's name). Returns only when that fails,
/// after saying why on `io.err`, with the status to exit with.
int RunInProgram(const std::string& program, const CommandStreams& io);

}  // namespace Quorvel::Kiln::Cli
