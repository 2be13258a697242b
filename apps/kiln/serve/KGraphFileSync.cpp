/*
 * Loads and saves a graph's file while remembering a stamp of the content last read or written.
 * Later checks compare the file with that stamp: `ReadIfChanged` uses the difference to load a
 * fresh graph, and `Save` uses it to refuse. `Load` also compares what the file stored with what
 * arrived in the graph, and the resulting sentence blocks a plain save until an overwrite or a
 * complete load clears it.
 */
#include "KGraphFileSync.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "KApiError.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"

namespace Quorvel::Kiln {

namespace fs = std::filesystem;

void KGraphFileSync::Read(const fs::path& file, KGraph& graph) {
  // Stamped first: a change made while the file is read is then seen as one.
  Load(file, graph, StampOf(file));
}

std::shared_ptr<KGraph> KGraphFileSync::ReadIfChanged(const fs::path& file) {
  const std::optional<DiskStamp> now = ChangedOnDisk(file, true);
  if (!now || (unreadable_ && unreadable_->contentHash == now->contentHash)) return nullptr;
  // Loading goes into a new graph, so a failure halfway leaves the caller's graph untouched.
  auto graph = std::make_shared<KGraph>();
  try {
    Load(file, *graph, now);
  } catch (const KApiError& e) {
    // `disk_` keeps the stamp of the last good read or write, so a plain `Save` still refuses to
    // replace the unreadable file.
    unreadable_ = now;
    Engine::Debug::LogError("'" + name_ +
                            "' changed on disk and does not load; the editor keeps its graph: " + e.what());
    return nullptr;
  }
  unreadable_.reset();
  return graph;
}

void KGraphFileSync::Save(KGraph& graph, const fs::path& file, bool overwrite) {
  if (!overwrite && lostOnLoad_)
    throw KApiError(
        409, *lostOnLoad_ + " Saving would drop them from the file; overwrite it to save without them.");
  if (!overwrite && ChangedOnDisk(file, false))
    throw KApiError(409, "'" + name_ +
                             "' has changed on disk since the editor read it; saving would overwrite those "
                             "changes. Reload the page to edit the file as it is now, or overwrite it.");
  KGraphFile::Save(graph, file);
  // Stamped again after writing, or the editor's own save would look like another program's
  // change.
  disk_ = StampOf(file);
  lostOnLoad_.reset();
}

void KGraphFileSync::Load(const fs::path& file, KGraph& graph, std::optional<DiskStamp> stamp) {
  Engine::LogCapture log;
  KGraphFile::KStoredCounts stored;
  try {
    stored = KGraphFile::Load(file, graph);
  } catch (const Engine::FormatException& e) {
    // The page knows the graph by its name in the folder, not by where the folder is.
    std::string message = e.what();
    if (message.starts_with(file.string())) message = name_ + message.substr(file.string().size());
    throw KApiError(422, message);
  }
  // Reached only after a successful load; a failed one leaves the earlier stamp and loss message
  // as they were.
  disk_ = stamp;
  lostOnLoad_.reset();
  const KGraphData& data = *graph.GraphData();
  // The counts are unsigned, so `min` keeps the difference from wrapping: 5 stored and 4 loaded
  // gives 1, while 3 stored and 4 loaded gives 0.
  const std::size_t nodes = stored.nodes - std::min(stored.nodes, data.Nodes().size());
  const std::size_t edges = stored.edges - std::min(stored.edges, data.Edges().size());
  if (nodes + edges == 0) return;
  std::string lost = "'" + name_ + "' lost " + std::to_string(nodes) + " node(s) and " +
                     std::to_string(edges) + " edge(s) when it was read";
  std::vector<std::string> problems = log.Errors();
  if (!problems.empty()) {
    std::string first = problems.front();
    if (first.ends_with('.')) first.pop_back();
    lost += " (" + first + (problems.size() > 1 ? "; ..." : "") + ")";
  }
  lostOnLoad_ = lost + ".";
}

std::optional<KGraphFileSync::DiskStamp> KGraphFileSync::StampOf(const fs::path& file) {
  std::error_code error;
  DiskStamp stamp;
  stamp.size = fs::file_size(file, error);
  if (!error) stamp.time = fs::last_write_time(file, error);
  if (error) return std::nullopt;
  try {
    stamp.contentHash = std::hash<std::string>{}(Engine::File::ReadAllText(file));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return stamp;
}

std::optional<KGraphFileSync::DiskStamp> KGraphFileSync::ChangedOnDisk(const fs::path& file,
                                                                       bool trustSizeAndTime) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) return std::nullopt;
  const fs::file_time_type time = fs::last_write_time(file, error);
  if (error) return std::nullopt;
  // File times move in steps of the kernel's clock tick: two writes within one may share a time.
  if (trustSizeAndTime && disk_ && disk_->size == size && disk_->time == time) return std::nullopt;
  // Without an earlier stamp a readable file counts as changed, so a first plain save does not
  // replace a file already there.
  std::optional<DiskStamp> now = StampOf(file);
  if (now && disk_ && disk_->contentHash == now->contentHash) {
    // Taking the new time lets the next cheap look succeed without reading the content.
    disk_ = now;  // touched, not changed
    return std::nullopt;
  }
  return now;
}

}  // namespace Quorvel::Kiln
