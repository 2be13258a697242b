/*
 * Measures how long graph nodes take to execute and turns the results of a render into a JSON
 * report. The before-observer opens an entry on a stack and the after-observer closes it, so
 * nested runs pair up and a node's own time can be split from the time of the runs it pulled.
 * Finished runs gather until `Take` hands them over; `ReportJson` only formats what it is given.
 */
#include "RenderReport.h"

#include "Diagnostics.h"

namespace Quorvel::Kiln::Cli {

using Engine::Json::Value;

ExecutionTimes::ExecutionTimes()
    : before_(KAbstractTextureNode::ExecutionObservers::Make(
          [this](KAbstractTextureNode&, const KExecutionMetadata&) { open_.push_back({}); })),
      after_(KAbstractTextureNode::ExecutionObservers::Make(
          [this](KAbstractTextureNode& node, const KExecutionMetadata& metadata) {
            const float pulled = open_.empty() ? 0.0f : open_.back().pulledMs;
            // Popping first makes the back entry the puller. If A takes 10 ms and pulls B for 3
            // ms, B finishes first and adds 3 to A's entry; A is then recorded with 10 ms in all
            // and 7 of its own.
            if (!open_.empty()) open_.pop_back();
            // The run a node pulled counts toward the node that pulled it.
            if (!open_.empty()) open_.back().pulledMs += metadata.executionTimeMilis;
            finished_.push_back({node.GUID().ToString(), std::string(node.ClassName()),
                                 std::string(node.Descriptor().title), metadata.executionTimeMilis,
                                 std::max(0.0f, metadata.executionTimeMilis - pulled)});
          })) {
  KAbstractTextureNode::OnBeforeExecuting().Add(before_);
  KAbstractTextureNode::OnAfterExecuting().Add(after_);
}

ExecutionTimes::~ExecutionTimes() {
  // The callbacks capture `this`, so they are removed before the members they write to are
  // destroyed.
  KAbstractTextureNode::OnBeforeExecuting().Remove(before_);
  KAbstractTextureNode::OnAfterExecuting().Remove(after_);
}

std::vector<NodeTime> ExecutionTimes::Take() {
  // A leftover entry would be taken for the puller of later runs.
  open_.clear();
  return std::exchange(finished_, {});
}

Value ReportJson(const std::vector<WrittenFile>& files, const std::vector<GraphReport>& graphs,
                 const Diagnostics& diagnostics) {
  Value fileList = Value::array();
  for (const WrittenFile& f : files)
    fileList.push_back({{"path", f.path.string()},
                        {"graph", f.graph},
                        {"outputId", f.outputId},
                        {"usage", f.usage},
                        {"width", f.width},
                        {"height", f.height},
                        {"format", f.format},
                        {"depth", f.depth},
                        {"bytes", f.bytes}});
  Value graphList = Value::array();
  for (const GraphReport& g : graphs) {
    Value nodes = Value::array();
    for (const NodeTime& n : g.nodes)
      nodes.push_back(
          {{"guid", n.guid}, {"class", n.kind}, {"title", n.title}, {"ms", n.ms}, {"selfMs", n.selfMs}});
    graphList.push_back({{"graph", g.graph}, {"rendered", g.rendered}, {"nodes", std::move(nodes)}});
  }
  return {{"files", std::move(fileList)},
          {"graphs", std::move(graphList)},
          {"warnings", diagnostics.Warnings()},
          {"errors", diagnostics.Errors()}};
}

}  // namespace Quorvel::Kiln::Cli
