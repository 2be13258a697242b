#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace Quorvel::Kiln::Cli {

/// What `kiln serve` was asked to do.
struct ServeOptions {
  /// The folder of .kiln files the editor shows.
  std::filesystem::path folder = ".";
  std::string host = "127.0.0.1";
  /// 0 for any free port.
  int port = 0;
  /// Whether the desktop's browser is started on the address.
  bool open = false;
};

/// Serves the editor until interrupted, after writing its address (with this run's token); the
/// program kiln-serve, which links the HTTP server.
int Serve(const ServeOptions& options, std::ostream& out, std::ostream& err);

/// How `serve` runs in this process: kiln-serve sets it to `Serve` before parsing its arguments;
/// left empty, `serve` runs kiln-serve (see `RunInProgram`).
inline int (*serveRunHere)(const ServeOptions& options, std::ostream& out, std::ostream& err) = nullptr;

}  // namespace Quorvel::Kiln::Cli
