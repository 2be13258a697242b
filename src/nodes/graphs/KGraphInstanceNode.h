#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graph/KAbstractTextureNode.h"
#include "graph/KParameterRow.h"
#include "graph/KParameters.h"

namespace Quorvel::Kiln {

class KGraph;

/// One slot an instance had when it was stored: the inner Graph Input or Output id it stands for.
struct KInstanceSlot {
  std::int32_t id = 0;
  std::string name;
  bool output = false;
  KSlotDataType dataType = KSlotDataType::RGBA;

  template <class V>
  void VisitStored(V& v) {
    v("id", id);
    v("name", name);
    v("output", output);
    v("dataType", dataType);
  }
};

/// Another graph file used as a node: its Graph Inputs are the instance's input slots, its Output
/// nodes its output slots, by id, and its exposed parameters take the values the instance stores.
/// It runs the inner graph at the outer graph's resolution and precision and hands the inner
/// results on as its own outputs' textures, without copying them.
class KGraphInstanceNode : public KAbstractTextureNode {
  KILN_NODE_KIND(
      KGraphInstanceNode, .title = "Graph Instance", .creationMenu = "Graph/Graph Instance",
      .icon = "Kiln/NodeIcons/GraphInstance", .documentation = "docs/nodes/GraphInstance.md", .shader = "",
      .summary =
          "Another graph file used as a node: its Graph Inputs are the instance's inputs, its Output "
          "nodes its outputs, and its exposed parameters take the instance's values.")

 public:
  /// Why an instance draws black.
  enum class KProblem { None, MissingFile, Loop, BrokenFile };

  static inline const KRow<KStringParameter> GraphPathRow{
      .name = "graphPath",
      .text =
          "The .kiln file instanced, relative to this graph's folder or a resources root; never outside "
          "them"};

  const KStringParameter& GraphPath() const { return graphPath; }
  void SetGraphPath(const KStringParameter& value);
  /// The values of the inner graph's exposed parameters, name -> stored form; left out names take
  /// the inner defaults.
  const Engine::Json::Value& Values() const { return values; }
  void SetValues(Engine::Json::Value value) { values = std::move(value); }

  /// Loads the inner graph when it has not been (the graph file whose folder the path is read
  /// against is the one `Resources` works on), and makes the slots the inner graph's, keeping the
  /// stored slots' ids by name. Returns one sentence per problem: a missing or broken file, a loop
  /// across files naming the chain, slots whose inner input or output is gone (whose ids
  /// `LostSlots` then lists), values of names the inner graph does not expose.
  std::vector<std::string> Resolve();
  /// The ids of slots the stored instance had that the inner graph no longer has.
  const std::vector<std::int32_t>& LostSlots() const { return lostSlots; }
  KProblem Problem() const { return problem; }
  /// The sentence that says why the instance draws black; empty without a problem.
  const std::string& ProblemText() const { return problemText; }
  /// The inner graph file, resolved; empty when it names none.
  const std::filesystem::path& InnerFile() const { return innerFile; }
  /// Whether the inner graph's file changed or went since it was read; the next run reads it again.
  bool InnerFileChanged() const;
  /// The instance's own copy of the inner graph (null while unresolved or with a problem).
  const std::shared_ptr<KGraph>& InnerGraph() const { return inner; }
  /// How many times the inner graph has run.
  std::uint64_t InnerRuns() const { return innerRuns; }

  /// How many times a graph file has been read and parsed for instances, in this process: the
  /// instances of one unchanged file share one parsed form.
  static std::uint64_t FilesParsed();

  /// The first output slot (the inner graph's first Output): what a host shows of the instance.
  std::shared_ptr<KSlot> GetMainOutputSlot() const override;
  void OnAfterDeserialize() override;
  void Dispose() override;

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    v("graphPath", graphPath, GraphPathRow, &KilnSelf::SetGraphPath);
    v("values", values);
    v("slotsStored", slotsStored);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  void MakeSlots(const std::vector<KInstanceSlot>& wanted);
  void Fail(KProblem kind, std::string text);
  /// The key of what the inner graph last ran with; equal keys give equal results.
  std::string RunKey(KGraphContext& context) const;

  KStringParameter graphPath;
  Engine::Json::Value values = Engine::Json::Value::object();
  std::vector<KInstanceSlot> slotsStored;

  bool resolved = false;
  std::filesystem::path innerFile;
  std::filesystem::file_time_type innerTime;
  std::shared_ptr<KGraph> inner;
  KProblem problem = KProblem::None;
  std::string problemText;
  std::vector<std::int32_t> lostSlots;
  std::string lastRun;
  std::uint64_t innerRuns = 0;
};

}  // namespace Quorvel::Kiln
