#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KGraphFolder.h"
#include "engine/Guid.h"
#include "engine/JsonFields.h"

namespace Quorvel::Kiln {

class KEditorSession;

/// One call of the editor's API as any transport hands it over: an HTTP request of `kiln serve`,
/// or a call from the page to the engine built into it.
struct KApiRequest {
  std::string method = "GET";
  /// "/api/graph/edit"
  std::string path;
  /// The query's values by name; the first of a repeated name.
  std::map<std::string, std::string> query;
  std::string body;
  /// The tab that sent the call, told in the events it causes so that the tab can skip its own.
  std::string client;
};

/// What the API answers: a JSON body, or a picture or values with their headers.
struct KApiResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

/// The editor's API over the graphs of one folder, apart from how calls arrive: it routes a call
/// to the open graphs' sessions and answers it, every failure as a JSON error with its status.
/// Single-threaded: the caller runs every call, and `ReloadChangedFiles`, on the thread that owns
/// the GPU.
class KEditorApi {
 public:
  /// Hears of what a call changed, for the other tabs on `graph`: one JSON text per event.
  using Publish = std::function<void(const std::string& graph, const std::string& event)>;

  struct Options {
    std::filesystem::path folder = ".";
    /// Whether the 3D preview is drawn.
    bool preview = true;
    /// Told of the events; none when empty.
    Publish publish;
  };

  /// Throws `Engine::ArgumentException` for a folder that does not exist.
  explicit KEditorApi(Options options);
  ~KEditorApi();
  KEditorApi(const KEditorApi&) = delete;
  KEditorApi& operator=(const KEditorApi&) = delete;

  const KGraphFolder& Folder() const { return folder_; }

  /// Answers a call to a path under "/api/". Never throws: a refusal is a JSON error body
  /// `{"error": MESSAGE, "status": STATUS}` with that status.
  KApiResponse Handle(const KApiRequest& request);

  /// Reads every open graph's file again that another program changed while the graph has no
  /// unsaved edits, and tells its tabs.
  void ReloadChangedFiles();

  /// Closes every open graph, releasing its textures; call it on the GPU thread before the
  /// context goes.
  void CloseAll();

 private:
  KApiResponse Route(const KApiRequest& request);
  KEditorSession& Session(const std::string& name);
  void ReloadIfChangedOnDisk(const std::string& name, KEditorSession& session);
  /// Moves graph `from`'s file to the free name `to` and answers the graph's state under it. Throws
  /// `KApiError` 409 when `to` is taken or `from` has unsaved edits.
  Engine::Json::Value RenameGraph(const std::string& from, const std::string& to);
  /// Answers an edit or a run with graph `name`'s state and the nodes that ran, and tells the other
  /// tabs as `event`.
  KApiResponse AnswerRun(const std::string& name, const KApiRequest& request, const char* event,
                         const std::function<std::vector<Engine::Guid>(KEditorSession&)>& run);
  void Tell(const std::string& graph, const Engine::Json::Value& event) const;

  Options options_;
  KGraphFolder folder_;
  std::map<std::string, std::unique_ptr<KEditorSession>> sessions_;
};

}  // namespace Quorvel::Kiln
