#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KEventHub.h"
#include "KGpuQueue.h"
#include "KGraphFolder.h"
#include "KRequestDeadline.h"
#include "engine/Guid.h"
#include "engine/JsonFields.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace Quorvel::Kiln {

class KEditorSession;

/// `kiln serve`: the browser node editor's HTTP server. It serves the editor's page and a JSON API
/// over the graphs of one folder (see README "The editor" for the calls). Requests are taken on the
/// server's threads; everything that touches a graph or the GPU is queued to the thread that calls
/// `Run`. The API answers only requests that name this server as their host and origin and carry
/// the per-run token of the page's address, so other web pages cannot drive it.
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
  KEditorSession& Session(const std::string& name);
  /// Reads an open graph's file again when another program changed it and the graph has no
  /// unsaved edits, and tells its tabs. GPU thread.
  void ReloadIfChangedOnDisk(const std::string& name, KEditorSession& session);
  /// The same for every open graph, from the file watch's thread.
  void ReloadChangedFiles();
  /// Moves graph `from`'s file to the free name `to` and answers the graph's state under it. Throws
  /// `KApiError` 409 when `to` is taken or `from` has unsaved edits. GPU thread.
  Engine::Json::Value RenameGraph(const std::string& from, const std::string& to);
  /// Answers an edit or a run with graph `name`'s state and the nodes that ran, and tells the other
  /// tabs as `event`.
  void AnswerRun(const std::string& name, const httplib::Request& request, httplib::Response& response,
                 const char* event, const std::function<std::vector<Engine::Guid>(KEditorSession&)>& run);

  Options options_;
  KGraphFolder folder_;
  std::unique_ptr<httplib::Server> http_;
  int port_ = 0;
  KGpuQueue gpu_;
  KEventHub events_;
  KRequestDeadline deadline_;
  // Touched on the GPU thread only.
  std::map<std::string, std::unique_ptr<KEditorSession>> sessions_;
};

}  // namespace Quorvel::Kiln
