// kiln-serve: the browser node editor over the graphs of a folder. kiln runs this program for
// `kiln serve`, so that no other command links the HTTP server and OpenSSL.
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <thread>

#include "KEditorAssets.h"
#include "KEditorServer.h"
#include "KilnCli.h"
#include "ServeCommand.h"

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

}  // namespace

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

}  // namespace Quorvel::Kiln::Cli

int main(int argc, char** argv) {
  Quorvel::Kiln::Cli::serveRunHere = Quorvel::Kiln::Cli::Serve;
  return Quorvel::Kiln::Cli::Run(argc, argv);
}
