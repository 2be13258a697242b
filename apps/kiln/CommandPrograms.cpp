/*
 * Replaces the running process by a helper program, trying the folder of the running executable
 * before the module folder.
 */
#include "CommandPrograms.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "KilnCli.h"
#include "engine/InstallPaths.h"

namespace Quorvel::Kiln::Cli {

namespace fs = std::filesystem;

int RunInProgram(const std::string& program, const CommandStreams& io) {
  // When the link cannot be read, the module folder is the only candidate left.
  std::vector<fs::path> candidates;
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) candidates.push_back(self.parent_path() / program);
  candidates.push_back(Engine::InstallPaths::ModuleFolder() / program);

  // execv takes pointers to writable strings and a null at the end, so the name and arguments are
  // copied into locals that outlive the calls.
  std::vector<char*> argv;
  std::string name = program;
  argv.push_back(name.data());
  std::vector<std::string> args = io.args;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // What the command's own streams hold must come out before the process is replaced.
  io.out.flush();
  io.err.flush();
  std::string tried;
  for (const fs::path& candidate : candidates) {
    // A successful execv does not return, so the next line is reached only after a failure, with
    // the reason in errno.
    execv(candidate.c_str(), argv.data());
    tried += (tried.empty() ? "" : ", ") + candidate.string() + " (" + std::strerror(errno) + ")";
  }
  io.err << "error: kiln " << (io.args.empty() ? program : io.args.front()) << " is the program " << program
         << ", which could not be started: " << tried << ".\n";
  return kFailure;
}

}  // namespace Quorvel::Kiln::Cli
