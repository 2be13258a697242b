#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Guid.h"
#include "engine/JsonFields.h"
#include "graph/KExecutionMetadata.h"

namespace Engine {
class Material;
}

namespace Quorvel::Kiln {

class KGraph;
class KPreviewRenderer;
class KView3DEnvironmentSettings;
class KAbstractTextureNode;

/// One graph open in the editor, shared by every browser tab that shows it. Edits are the graph
/// core's own operations; after an edit only the changed nodes and what lies downstream of them
/// run again (`ExecuteAt`), timed through the node execution observers. GPU thread only.
class KEditorSession {
 public:
  /// Thumbnails are at most this many pixels on their longer side.
  static constexpr int kMaxThumbnailSize = 512;
  /// Operations one edit may carry.
  static constexpr std::size_t kMaxOperations = 4096;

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

  /// Applies a list of operations as one edit, then runs the nodes it changed and everything
  /// downstream. Each operation is an object with "op": "AddNode" {type, guid?, position?,
  /// parameters?}, "AddEdge" {from {node, slot}, to {node, slot}, guid?}, "RemoveNodes" {nodes}
  /// (their edges go too), "RemoveEdges" {edges}, "MoveNodes" {nodes, delta {x, y}} or
  /// "SetParameter" {node, name, value} (through the kind's setter). When any operation is refused
  /// or the run fails (a loop: the engine's message) the graph is restored as it was and
  /// `KApiError` says why. Returns the GUIDs of the nodes that ran.
  std::vector<Engine::Guid> Apply(const Engine::Json::Value& operations);

  /// Runs the nodes and everything downstream (`ExecuteAt`), or the whole graph when `nodes` is
  /// empty. Throws `KApiError` 404 for an unknown GUID and 409 when the run fails.
  std::vector<Engine::Guid> Execute(const std::vector<Engine::Guid>& nodes);

  /// The node's main output (or output `slot`) as PNG, `size` pixels on its longer side, gray
  /// outputs shown gray. Throws `KApiError` 400 for a size outside 1..512 or a slot that is not an
  /// output, 404 for an unknown node or one that has not drawn yet.
  std::vector<std::uint8_t> Thumbnail(const Engine::Guid& node, std::optional<int> slot, int size);

  /// The 3D preview of the graph's Output nodes on a built-in mesh ("plane", "cube", "sphere",
  /// "cylinder" or "torus") as PNG, `size` x `size`. Throws `KApiError` 400 for another mesh or a
  /// size outside 1..512.
  std::vector<std::uint8_t> Preview(const std::string& mesh, int size);

  /// Stores the graph in its canonical form to `file`, atomically. Unless `overwrite`, throws
  /// `KApiError` 409 and leaves the file alone when it has changed on disk since the session last
  /// read or wrote it, or when the load could not read all of it, so that saving never silently
  /// drops another program's changes or what this one cannot read.
  void Save(const std::filesystem::path& file, bool overwrite = false);

  /// Reads the graph again from `file` when another program has changed it and the session holds
  /// no edits of its own (with edits, `Save` asks before it overwrites the file instead), then
  /// executes it whole as a new edit: picture versions keep counting up. A changed file that does
  /// not load leaves the graph as it is, is logged once, and is not read again until it changes.
  /// Returns whether the graph was read again.
  bool ReloadIfChangedOnDisk(const std::filesystem::path& file);

  /// The last execution: its wall time, the nodes that ran in the order they finished, and each
  /// node's time, resolution and pixel format as the observers reported them.
  Engine::Json::Value Timings() const;

 private:
  struct NodeRun {
    KExecutionMetadata metadata;
    std::uint64_t pictureVersion = 0;
  };

  /// What the session last read from or wrote to its file: the file's size and time, for a cheap
  /// first look, and its content's hash, which decides.
  struct DiskStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    std::size_t contentHash = 0;
  };

  explicit KEditorSession(std::string name);
  /// Loads `file` into `graph`; `stamp`, taken before the file was read, becomes what the session
  /// last read.
  void Load(const std::filesystem::path& file, KGraph& graph, std::optional<DiskStamp> stamp);
  static std::optional<DiskStamp> StampOf(const std::filesystem::path& file);
  /// Executes the whole graph just read; a run that fails (a loop) leaves its error shown.
  void ExecuteWholeGraph();
  /// The stamp of `file` when its content differs from what the session last read from or wrote
  /// to it, else absent; with `trustSizeAndTime`, an unchanged size and time are taken as unchanged
  /// content, which spares reading the file. A file that is gone counts as unchanged: saving
  /// writes it again and loses nothing.
  std::optional<DiskStamp> ChangedOnDisk(const std::filesystem::path& file, bool trustSizeAndTime);
  void ApplyOne(const Engine::Json::Value& op, std::vector<Engine::Guid>& changed);
  std::shared_ptr<KAbstractTextureNode> NodeOf(const Engine::Json::Value& guidText) const;
  /// Runs `execution` with the observers recording; returns the nodes that ran.
  template <class F>
  std::vector<Engine::Guid> Observed(F execution);
  void RestoreAfterFailure(const Engine::Json::Value& snapshot, const std::vector<Engine::Guid>& changed);

  std::string name_;
  std::shared_ptr<KGraph> graph_;
  std::uint64_t version_ = 0;
  bool unsaved_ = false;
  std::optional<DiskStamp> disk_;
  /// What the file held that the load could not read (a node of an unknown kind), so that saving
  /// asks before it drops it from the file.
  std::optional<std::string> lostOnLoad_;
  /// A changed file that did not load, so that it is not read on every request.
  std::optional<DiskStamp> unreadable_;
  std::optional<std::string> executionError_;
  std::unordered_map<Engine::Guid, NodeRun> runs_;
  std::uint64_t pictureCounter_ = 0;
  std::vector<Engine::Guid> lastRun_;
  double lastRunMs_ = 0;
  std::shared_ptr<Engine::Material> thumbnailMaterial_;
  std::unique_ptr<KView3DEnvironmentSettings> previewSettings_;
  std::unique_ptr<KPreviewRenderer> previewRenderer_;
};

/// Reads a GUID from a request; throws `KApiError` 400 when it is not one.
Engine::Guid ParseGuid(const Engine::Json::Value& text, const char* what);

}  // namespace Quorvel::Kiln
