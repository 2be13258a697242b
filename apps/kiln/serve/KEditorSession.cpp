/*
 * Keeps one open graph together with its file, the record of its runs and the pictures fed to it,
 * and carries out edits, runs, saves and reloads on it. Edits are all or nothing: operations are
 * applied, the nodes they affect are run, and a failure in either step rolls the graph back and
 * redraws it. Runs pass through one observing helper. Outside of edits, a failed run leaves the
 * graph as it is and its message is kept to be shown with the state. The version number rises with
 * each successful edit and each reload.
 */
#include "KEditorSession.h"

#include <algorithm>

#include "KApiError.h"
#include "KGraphState.h"
#include "engine/Object.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/graphs/KGraphInputNode.h"
#include "nodes/graphs/KGraphInstanceNode.h"

namespace Quorvel::Kiln {

namespace fs = std::filesystem;
using Engine::Guid;
using Engine::Json::Value;

KEditorSession::KEditorSession(std::string name)
    : name_(std::move(name)), graph_(std::make_shared<KGraph>()), file_(name_) {}

// A file that cannot be read makes the constructor throw, while a graph that reads but fails to
// run still opens. Because the delegated constructor has finished by then, the destructor runs
// even when `Read` throws.
KEditorSession::KEditorSession(std::string name, fs::path file) : KEditorSession(std::move(name)) {
  file_.Read(file, *graph_);
  ExecuteWholeGraph();
}

std::unique_ptr<KEditorSession> KEditorSession::Create(std::string name, fs::path file) {
  std::unique_ptr<KEditorSession> session(new KEditorSession(std::move(name)));
  // The empty graph is written before the session is handed out, so a failed save throws and
  // leaves no session behind.
  session->Save(file);
  return session;
}

KEditorSession::~KEditorSession() {
  for (auto& [guid, picture] : feeds_) Engine::Object::Destroy(picture);
  graph_->CleanUp();
  Engine::EndOfFrame();
}

std::vector<Guid> KEditorSession::Observed(const std::function<void()>& execution) {
  std::vector<Guid> ran = runs_.Observe(execution);
  // Reached only when the run did not throw, so a success clears the older error and a failure
  // leaves it for the caller to replace.
  executionError_.reset();
  return ran;
}

void KEditorSession::ExecuteWholeGraph() {
  try {
    Observed([&] { graph_->Execute(); });
  } catch (const std::exception& e) {
    executionError_ = e.what();
  }
}

Value KEditorSession::State() const {
  std::string error = file_.LostOnLoad().value_or("");
  if (executionError_) error += (error.empty() ? "" : " ") + *executionError_;
  return GraphState({name_, version_, unsaved_, error}, *graph_, runs_);
}

std::vector<Guid> KEditorSession::Apply(const Value& operations) {
  // Checked before the edit begins, so a refused list leaves nothing to roll back.
  KGraphEdit::CheckList(operations);
  KGraphEdit edit(*graph_);
  try {
    edit.Apply(operations);
  } catch (...) {
    runs_.Forget(edit.Removed());
    RestoreAfterFailure(edit, edit.Changed());
    throw;
  }
  runs_.Forget(edit.Removed());
  const std::vector<Guid> start = edit.NodesToRun();
  std::vector<Guid> ran;
  if (!start.empty()) {
    try {
      ran = Observed([&] { graph_->ExecuteAt(start); });
    } catch (const std::exception& e) {
      const std::string message = e.what();
      RestoreAfterFailure(edit, start);
      throw KApiError(409, message);
    }
  }
  // Reached only once the edit and its run have both succeeded; a failed edit leaves the version
  // and the unsaved mark as they were. An edit with no nodes to run counts as a change too.
  ++version_;
  unsaved_ = true;
  return ran;
}

void KEditorSession::RestoreAfterFailure(KGraphEdit& edit, const std::vector<Guid>& changed) {
  edit.RollBack();
  // Nodes that drew in the failed run, or lost their textures to a removal, draw their old state.
  KGraphData& data = *graph_->GraphData();
  // Collected after the rollback by walking the restored graph, so a node in `changed` that the
  // rollback took away again is not run.
  std::vector<Guid> redraw;
  for (const auto& node : data.Nodes())
    if (!graph_->GetMainRT(node->GUID()) ||
        std::find(changed.begin(), changed.end(), node->GUID()) != changed.end())
      redraw.push_back(node->GUID());
  try {
    if (!redraw.empty()) Observed([&] { graph_->ExecuteAt(redraw); });
  } catch (const std::exception&) {
    // The graph as it was may not run either (a loop stored in the file); it is shown as it is.
  }
}

std::vector<Guid> KEditorSession::Execute(const std::vector<Guid>& nodes) {
  // Called for its exception: an unknown node is refused before anything runs. An empty list
  // passes and runs the whole graph.
  for (const Guid& guid : nodes) NodeOf(*graph_, guid);
  try {
    if (nodes.empty()) return Observed([&] { graph_->Execute(); });
    return Observed([&] { graph_->ExecuteAt(nodes); });
  } catch (const std::exception& e) {
    executionError_ = e.what();
    throw KApiError(409, e.what());
  }
}

std::vector<Guid> KEditorSession::Feed(const Guid& node, std::shared_ptr<Engine::Texture2D> picture) {
  auto input = std::dynamic_pointer_cast<KGraphInputNode>(NodeOf(*graph_, node));
  if (!input) throw KApiError(400, "Only a Graph Input node is fed a picture.");
  // The node gets the new picture before the old one is destroyed, so it is not left holding a
  // destroyed one. The session owns fed pictures until they are replaced, the graph is reloaded or
  // the session ends; a null picture leaves no entry.
  input->SetFeed(picture);
  if (auto old = feeds_.find(node); old != feeds_.end()) {
    Engine::Object::Destroy(old->second);
    feeds_.erase(old);
  }
  if (picture) feeds_[node] = std::move(picture);
  return Execute({node});
}

std::vector<Guid> KEditorSession::RunChangedInstances() {
  std::vector<Guid> changed;
  for (const auto& instance : graph_->GraphData()->GetNodeOfType<KGraphInstanceNode>())
    if (instance->InnerFileChanged()) changed.push_back(instance->GUID());
  if (changed.empty()) return {};
  try {
    return Observed([&] { graph_->ExecuteAt(changed); });
  } catch (const std::exception& e) {
    // Unlike in `Execute`, the failure is not thrown on; it shows up in the next state, and the
    // caller gets an empty list.
    executionError_ = e.what();
    return {};
  }
}

std::vector<std::uint8_t> KEditorSession::Thumbnail(const Guid& node, std::optional<int> slot, int size) {
  return pictures_.Thumbnail(*graph_, node, slot, size);
}

std::vector<std::uint8_t> KEditorSession::Preview(const std::string& mesh, int size) {
  return pictures_.Preview(*graph_, mesh, size);
}

void KEditorSession::Save(const fs::path& file, bool overwrite) {
  file_.Save(*graph_, file, overwrite);
  // Skipped when saving throws, so the edits still count as unsaved.
  unsaved_ = false;
}

bool KEditorSession::ReloadIfChangedOnDisk(const fs::path& file) {
  // Unsaved edits win over the file: it is not even read while there are any.
  if (unsaved_) return false;
  std::shared_ptr<KGraph> graph = file_.ReadIfChanged(file);
  if (!graph) return false;
  // The old graph is given up only once the new one has been read.
  graph_->CleanUp();
  graph_ = std::move(graph);
  // The graph read again has nodes of its own, fed nothing.
  for (auto& [guid, picture] : feeds_) Engine::Object::Destroy(picture);
  feeds_.clear();
  // The old graph's runs and error must go before the new graph is executed, since that run
  // records its own.
  runs_.Clear();
  executionError_.reset();
  ++version_;
  ExecuteWholeGraph();
  return true;
}

}  // namespace Quorvel::Kiln
