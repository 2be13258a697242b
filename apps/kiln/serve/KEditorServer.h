#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "KEditorApi.h"
#include "KEventHub.h"
#include "KGpuQueue.h"
#include "KRequestDeadline.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace Quorvel::Kiln {

/// `kiln serve`: the browser node editor's HTTP server. It serves the editor's page and a JSON API
/// over the graphs of one folder (see README "The editor" for the calls), which `KEditorApi` answers.
/// Requests are taken on the server's threads; the API's calls are queued to the thread that calls
/// `Run`, which owns the GPU. The API answers only requests that name this server as their host and origin
/// and carry the per-run token of the page's address, so other web pages cannot drive it.
class KEditorServer {
 public:
  struct Options {
    std::filesystem::path folder = ".";
    /// The address listened on; loopback unless the user asks otherwise.
    std::string host = "127.0.0.1";
    /// 0 for any free port.
    int port = 0;
    /// Empty for a new random one.
    std::string token;
    /// Larger request bodies are refused with 413.
    std::size_t maxBodyBytes = 4u << 20;
    /// Longest a client may take to send a request's header and body; slower ones are cut off.
    std::chrono::milliseconds requestTime{10000};
  };

  /// Binds the port. Throws `Engine::ArgumentException` for a folder that does not exist and
  /// `Engine::Exception` when the port cannot be bound.
  explicit KEditorServer(Options options);
  ~KEditorServer();
  KEditorServer(const KEditorServer&) = delete;
  KEditorServer& operator=(const KEditorServer&) = delete;

  int Port() const { return port_; }
  const std::string& Token() const { return options_.token; }
  /// The editor's address with the token: what a browser opens.
  std::string Url() const;

  /// Answers requests until `Stop`; GPU work runs on the calling thread.
  void Run();
  /// Ends `Run`. Any thread, also before `Run` (which then returns at once).
  void Stop();

 private:
  void Route();
  bool Allowed(const httplib::Request& request, httplib::Response& response) const;
  /// Reads the open graphs' files again that another program changed, from the file watch's thread.
  void ReloadChangedFiles();

  Options options_;
  KEditorApi api_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = 0;
  KGpuQueue gpu_;
  KEventHub events_;
  KRequestDeadline deadline_;
};

}  // namespace Quorvel::Kiln
