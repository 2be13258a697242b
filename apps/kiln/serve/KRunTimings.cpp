/*
 * Records what nodes report while a graph runs and answers questions about it afterwards. Observe
 * fills `runs_` per node as each one finishes and sets the last run only when the execution
 * returns normally. The picture counter is shared by all nodes and never reset, so a version
 * handed out once is not given to a later picture.
 */
#include "KRunTimings.h"

#include <chrono>

#include "graph/KAbstractTextureNode.h"

namespace Quorvel::Kiln {

using Engine::Guid;
using Engine::Json::Value;

std::vector<Guid> KRunTimings::Observe(const std::function<void()>& execution) {
  std::vector<Guid> ran;
  auto observer = KAbstractTextureNode::ExecutionObservers::Make(
      [&](KAbstractTextureNode& node, const KExecutionMetadata& metadata) {
        // A node that executes twice is listed twice, while its record keeps the later metadata
        // and version.
        ran.push_back(node.GUID());
        NodeRun& run = runs_[node.GUID()];
        run.metadata = metadata;
        run.pictureVersion = ++pictureCounter_;
      });
  KAbstractTextureNode::OnAfterExecuting().Add(observer);
  const auto start = std::chrono::steady_clock::now();
  try {
    execution();
  } catch (...) {
    // The observer holds references to this call's locals, so it must be removed on the way out by
    // exception too.
    KAbstractTextureNode::OnAfterExecuting().Remove(observer);
    throw;
  }
  KAbstractTextureNode::OnAfterExecuting().Remove(observer);
  lastRunMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  lastRun_ = ran;
  return ran;
}

std::uint64_t KRunTimings::PictureVersion(const Guid& node) const {
  auto run = runs_.find(node);
  return run == runs_.end() ? 0 : run->second.pictureVersion;
}

double KRunTimings::Milliseconds(const Guid& node) const {
  auto run = runs_.find(node);
  return run == runs_.end() ? 0.0 : run->second.metadata.executionTimeMilis;
}

void KRunTimings::Forget(const std::vector<Guid>& nodes) {
  for (const Guid& guid : nodes) runs_.erase(guid);
}

// `pictureCounter_` stays: starting again at 1 could give a new picture a version the page already
// knows.
void KRunTimings::Clear() {
  runs_.clear();
  lastRun_.clear();
}

Value KRunTimings::Json() const {
  Value nodes = Value::array();
  for (const Guid& guid : lastRun_) {
    auto run = runs_.find(guid);
    if (run == runs_.end()) continue;  // removed since
    const KExecutionMetadata& m = run->second.metadata;
    nodes.push_back({{"guid", guid.ToString()},
                     {"ms", m.executionTimeMilis},
                     {"resolution", {{"x", m.resolution.x}, {"y", m.resolution.y}}},
                     {"format", static_cast<int>(m.format)}});
  }
  return {{"totalMs", lastRunMs_}, {"nodes", std::move(nodes)}};
}

}  // namespace Quorvel::Kiln
