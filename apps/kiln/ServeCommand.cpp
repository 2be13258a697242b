// serve: the browser node editor over the graphs of a folder.
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <ostream>
#include <thread>

#include "CommandList.h"
#include "KEditorAssets.h"
#include "KEditorServer.h"
#include "KilnCli.h"

extern char** environ;

namespace Quorvel::Kiln::Cli {

namespace {

// The desktop's browser, started without a shell so that the address is passed as one argument.
bool OpenInBrowser(const std::string& url) {
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return false;
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

struct ServeOptions {
  std::filesystem::path folder = ".";
  std::string host = "127.0.0.1";
  int port = 0;
  bool open = false;
};

// Serves until interrupted, after writing the editor's address (with this run's token).
int Serve(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  // Ctrl+C and a termination request stop the server through one thread that waits for them;
  // every other thread keeps them blocked. SIGUSR1 wakes that thread when the server stops first.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &signals, &previous);
  struct RestoreMask {
    sigset_t mask;
    ~RestoreMask() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{previous};

  KEditorServer::Options serverOptions;
  serverOptions.folder = options.folder;
  serverOptions.host = options.host;
  serverOptions.port = options.port;
  KEditorServer server(serverOptions);

  out << "Kiln editor for " << std::filesystem::absolute(options.folder).lexically_normal().string() << "\n  "
      << server.Url() << "\nPress Ctrl+C to stop.\n"
      << std::flush;
  if (EditorAssets().empty()) err << "note: " << kNoEditorPage << "\n";
  if (options.open && !OpenInBrowser(server.Url()))
    err << "note: no browser could be started (xdg-open); open the address above.\n";

  std::thread waiter([&] {
    int signal = 0;
    sigwait(&signals, &signal);
    server.Stop();
  });
  server.Run();
  pthread_kill(waiter.native_handle(), SIGUSR1);
  waiter.join();
  return kSuccess;
}

}  // namespace

CommandEntry AddServeCommand(CLI::App& app) {
  auto options = std::make_shared<ServeOptions>();
  auto* command = app.add_subcommand("serve", "Edit the graphs of a folder in the browser node editor.");
  command->add_option("folder", options->folder, "Folder of .kiln files")
      ->check(CLI::ExistingDirectory)
      ->default_str(".");
  command->add_option("--port", options->port, "Port to listen on (any free one without it)")
      ->check(CLI::Range(0, 65535));
  command->add_option("--host", options->host, "Address to listen on")->default_str("127.0.0.1");
  command->add_flag("--open", options->open, "Open the editor in the desktop's browser");
  return {command, [options](const CommandStreams& io) { return Serve(*options, io.out, io.err); }};
}

}  // namespace Quorvel::Kiln::Cli
