#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "KEditorPictures.h"
#include "KGraphEdit.h"
#include "KGraphFileSync.h"
#include "KRequestValues.h"
#include "KRunTimings.h"
#include "engine/Guid.h"
#include "engine/JsonFields.h"

namespace Engine {
class Texture2D;
}  // namespace Engine

namespace Quorvel::Kiln {

class KGraph;

/// One graph open in the editor, shared by every browser tab that shows it: it ties together the
/// edits (`KGraphEdit`), the runs they start and their timings (`KRunTimings`), the pictures
/// (`KEditorPictures`) and the graph's file (`KGraphFileSync`). After an edit only the changed
/// nodes and what lies downstream of them run again (`ExecuteAt`). GPU thread only.
class KEditorSession {
 public:
  /// Thumbnails are at most this many pixels on their longer side.
  static constexpr int kMaxThumbnailSize = KEditorPictures::kMaxSize;
  /// Operations one edit may carry.
  static constexpr std::size_t kMaxOperations = KGraphEdit::kMaxOperations;

  /// Loads the graph file and executes it whole. Throws `KApiError` 422 when the file is not a
  /// graph that loads; a graph that loads but cannot execute (a loop) opens with its error shown.
  KEditorSession(std::string name, std::filesystem::path file);
  /// A new graph with the reset defaults, stored to `file` at once.
  static std::unique_ptr<KEditorSession> Create(std::string name, std::filesystem::path file);
  ~KEditorSession();
  KEditorSession(const KEditorSession&) = delete;
  KEditorSession& operator=(const KEditorSession&) = delete;

  const std::string& Name() const { return name_; }
  /// Counts the edits since the graph was opened.
  std::uint64_t Version() const { return version_; }
  KGraph& Graph() { return *graph_; }

  /// The graph as the editor shows it: settings, nodes with their parameters, edges, and the
  /// picture version of every node (it changes whenever the node runs).
  Engine::Json::Value State() const;
  /// Whether the graph has edits its file does not hold yet.
  bool Unsaved() const { return unsaved_; }

  /// Applies a list of operations (see `KGraphEdit`) as one edit, then runs the nodes it changed
  /// and everything downstream. When any operation is refused or the run fails (a loop: the
  /// engine's message) the graph is restored as it was and `KApiError` says why. Returns the GUIDs
  /// of the nodes that ran. The graph is not serialised whole: the answer's `State` is that.
  std::vector<Engine::Guid> Apply(const Engine::Json::Value& operations);

  /// Runs the nodes and everything downstream (`ExecuteAt`), or the whole graph when `nodes` is
  /// empty. Throws `KApiError` 404 for an unknown GUID and 409 when the run fails.
  std::vector<Engine::Guid> Execute(const std::vector<Engine::Guid>& nodes);

  /// Feeds the Graph Input `node` a picture for previews (null: its colour again) and runs what it
  /// feeds; the picture is never stored. Throws `KApiError` 404 for an unknown GUID and 400 for a
  /// node of another kind. Returns the GUIDs of the nodes that ran.
  std::vector<Engine::Guid> Feed(const Engine::Guid& node, std::shared_ptr<Engine::Texture2D> picture);

  /// See `KEditorPictures::Thumbnail`.
  std::vector<std::uint8_t> Thumbnail(const Engine::Guid& node, std::optional<int> slot, int size);
  /// See `KEditorPictures::Values`.
  KEditorPictures::Pixels Values(const Engine::Guid& node, std::optional<int> slot) {
    return pictures_.Values(*graph_, node, slot);
  }
  /// See `KEditorPictures::Preview`.
  std::vector<std::uint8_t> Preview(const std::string& mesh, int size);

  /// Stores the graph to `file` (see `KGraphFileSync::Save` for when it refuses with 409).
  void Save(const std::filesystem::path& file, bool overwrite = false);

  /// Reads the graph again from `file` when another program has changed it and the session holds
  /// no edits of its own (with edits, `Save` asks before it overwrites the file instead), then
  /// executes it whole as a new edit: picture versions keep counting up. Returns whether the graph
  /// was read again.
  bool ReloadIfChangedOnDisk(const std::filesystem::path& file);

  /// Runs the instances whose inner graph file changed (saved from another tab, say) and what they
  /// feed, so that they show the inner graph as it is now. Returns the GUIDs of the nodes that ran.
  std::vector<Engine::Guid> RunChangedInstances();

  /// The last execution: its wall time, the nodes that ran in the order they finished, and each
  /// node's time, resolution and pixel format as the observers reported them.
  Engine::Json::Value Timings() const { return runs_.Json(); }

 private:
  explicit KEditorSession(std::string name);
  /// Executes the whole graph just read; a run that fails (a loop) leaves its error shown.
  void ExecuteWholeGraph();
  /// Runs `execution` through the timings; a run that succeeds clears the error shown.
  std::vector<Engine::Guid> Observed(const std::function<void()>& execution);
  /// Takes a refused edit back and redraws what it had drawn or cleared.
  void RestoreAfterFailure(KGraphEdit& edit, const std::vector<Engine::Guid>& changed);

  std::string name_;
  std::shared_ptr<KGraph> graph_;
  std::uint64_t version_ = 0;
  bool unsaved_ = false;
  std::optional<std::string> executionError_;
  KGraphFileSync file_;
  KRunTimings runs_;
  KEditorPictures pictures_;
  /// The pictures Graph Inputs are fed, by node, held while they are shown.
  std::unordered_map<Engine::Guid, std::shared_ptr<Engine::Texture2D>> feeds_;
};

}  // namespace Quorvel::Kiln
