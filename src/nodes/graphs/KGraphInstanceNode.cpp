/*
 * Runs another graph file as a single node. Resolving finds the file, refuses loops, copies a
 * parsed form shared across the process into a graph of the instance's own, and fits the slots to
 * it while keeping stored ids. Executing resolves first if needed, feeds the input textures in,
 * runs the inner graph only when the key of its inputs has changed, and hands its textures on. The
 * chain of files being instanced and the current graph file must both be set while inner instances
 * resolve or run, since loop checks and relative paths depend on them.
 */
#include "nodes/graphs/KGraphInstanceNode.h"

#include <algorithm>
#include <map>

#include "engine/Resources.h"
#include "engine/gpu/RenderTexture.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "nodes/KNodeExecution.h"
#include "nodes/graphs/KGraphInputNode.h"
#include "nodes/graphs/KGraphTemplate.h"
#include "nodes/outputs/KOutputNode.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

namespace fs = std::filesystem;

namespace {

/// A graph file as its instances share it: loaded once while the file is unchanged.
struct ParsedGraph {
  fs::file_time_type time;
  std::uintmax_t size = 0;
  // Set before loading starts, so it is also there for a file that failed: the failure is then
  // served from the cache until the file's time or size changes.
  std::shared_ptr<KGraph> prototype;
  /// Why the file cannot be instanced; empty when it can.
  std::string failure;
  KGraphInstanceNode::KProblem problem = KGraphInstanceNode::KProblem::None;
};

// A map keeps references to its entries valid while others are added. Parse relies on this, as it
// holds its entry while nested instances parse further files.
std::map<fs::path, ParsedGraph>& ParsedGraphs() {
  static std::map<fs::path, ParsedGraph> parsed;
  return parsed;
}

std::uint64_t& ParseCount() {
  static std::uint64_t count = 0;
  return count;
}

/// The files being instanced, outermost first: a file that instances one of them closes a loop.
std::vector<fs::path>& Chain() {
  static std::vector<fs::path> chain;
  return chain;
}

// One spelling per file, with links and ".." resolved, so that chain checks and cache keys can
// compare paths directly. A path that cannot be resolved, such as a missing file, only becomes
// absolute.
fs::path Canonical(const fs::path& file) {
  std::error_code error;
  fs::path canonical = fs::canonical(file, error);
  return error ? fs::absolute(file) : canonical;
}

/// Puts `file` on the chain while it lives; an empty chain starts with the graph file being worked on.
class ChainEntry {
 public:
  // With an empty chain and a.kiln being worked on, an entry for b.kiln pushes both and counts 2;
  // otherwise it pushes one.
  explicit ChainEntry(const fs::path& file) {
    auto& chain = Chain();
    if (chain.empty())
      if (const auto top = Engine::Resources::GraphFile()) chain.push_back(Canonical(*top)), ++pushed_;
    chain.push_back(file);
    ++pushed_;
  }
  // Cuts the chain's tail by what this entry pushed, so entries must end in the reverse order of
  // their making. A copy would cut it twice, hence the deleted copying.
  ~ChainEntry() { Chain().resize(Chain().size() - pushed_); }
  ChainEntry(const ChainEntry&) = delete;
  ChainEntry& operator=(const ChainEntry&) = delete;

 private:
  std::size_t pushed_ = 0;
};

// Gives, for example, "a.kiln -> b.kiln -> a.kiln". It works on a copy of the chain, so adding the
// top file here leaves the real one alone.
std::string ChainText(const fs::path& closing) {
  std::vector<fs::path> chain = Chain();
  if (chain.empty())
    if (const auto top = Engine::Resources::GraphFile()) chain.push_back(Canonical(*top));
  std::string text;
  for (const fs::path& file : chain) text += file.filename().string() + " -> ";
  return text + closing.filename().string();
}

// While the chain is empty the top graph file is not on it yet, so it is compared separately; this
// catches a graph that instances itself directly.
bool OnChain(const fs::path& file) {
  if (std::ranges::find(Chain(), file) != Chain().end()) return true;
  const auto top = Engine::Resources::GraphFile();
  return Chain().empty() && top && Canonical(*top) == file;
}

std::vector<std::shared_ptr<KGraphInstanceNode>> Instances(KGraph& graph) {
  return graph.GraphData()->GetNodeOfType<KGraphInstanceNode>();
}

// Returns the shared entry for a file, loading it again only when its time or size differs. The
// caller must already have the file on the chain.
const ParsedGraph& Parse(const fs::path& file) {
  std::error_code error;
  const auto time = fs::last_write_time(file, error);
  const auto size = fs::file_size(file, error);
  ParsedGraph& parsed = ParsedGraphs()[file];
  if (parsed.prototype && parsed.time == time && parsed.size == size) return parsed;
  // Replaces the whole entry, which also clears the failure of an earlier load.
  parsed = {time, size, std::make_shared<KGraph>(), {}, KGraphInstanceNode::KProblem::None};
  ++ParseCount();
  try {
    // Makes this file the current one while it loads; FindGraphFile looks in the current file's
    // folder first.
    Engine::GraphFileScope scope(file);
    const auto counts = KGraphFile::Load(file, *parsed.prototype);
    const KGraphData& data = *parsed.prototype->GraphData();
    if (data.Nodes().size() < counts.nodes || data.Edges().size() < counts.edges)
      throw Engine::Exception(file.string() + " lost nodes or edges on loading (kiln validate says which)");
  } catch (const std::exception& e) {
    parsed.failure = e.what();
    parsed.problem = KGraphInstanceNode::KProblem::BrokenFile;
    return parsed;
  }
  // The file's own instances are resolved while it is on the chain (its instance put it there), so
  // a loop through it is found here.
  Engine::GraphFileScope scope(file);
  // Only a loop spoils the whole file. A nested instance whose file is missing or broken keeps
  // that problem to itself, and this file can still be instanced.
  for (const auto& instance : Instances(*parsed.prototype)) {
    instance->Resolve();
    if (instance->Problem() == KGraphInstanceNode::KProblem::Loop) {
      parsed.failure = instance->ProblemText();
      parsed.problem = KGraphInstanceNode::KProblem::Loop;
    }
  }
  return parsed;
}

// The folder of the current graph file comes before the resources roots, and the first match wins.
std::optional<fs::path> FindGraphFile(std::string_view path) {
  static const std::vector<std::string> extensions{"kiln"};
  std::vector<fs::path> roots;
  if (const auto graphFile = Engine::Resources::GraphFile()) roots.push_back(graphFile->parent_path());
  for (const fs::path& root : Engine::Resources::Roots()) roots.push_back(root);
  for (const fs::path& root : roots)
    if (auto file = Engine::Resources::FindIn(root, path, extensions)) return file;
  return std::nullopt;
}

/// What an inner Output node's slot hands on: the texture that feeds it, or the Output's own when
/// nothing does.
struct InnerResult {
  Engine::Guid node;
  KSlotReference slot;
  KSlotDataType dataType = KSlotDataType::RGBA;
};

// Follows the link into the Output node back to the slot that feeds it, so the result is that
// slot's texture and data type. Without a link it names the Output's own slot, as RGBA.
InnerResult ResultOf(KGraph& graph, const KOutputNode& output) {
  const KGraphData& data = *graph.GraphData();
  for (const auto& edge : data.Edges())
    if (edge->InputSlot().NodeGuid() == output.GUID() && edge->InputSlot().SlotId() == output.inputSlot->Id())
      if (const auto from = data.FindSlot(edge->OutputSlot()))
        return {edge->OutputSlot().NodeGuid(), edge->OutputSlot(), from->DataType()};
  return {output.GUID(), KSlotReference::Create(output.GUID(), output.outputSlot->Id()), KSlotDataType::RGBA};
}

std::string NodeLabel(const KAbstractTextureNode& node) { return "Graph Instance " + node.GUID().ToString(); }

}  // namespace

std::uint64_t KGraphInstanceNode::FilesParsed() { return ParseCount(); }

// Only marks the instance; the file is looked for at the next Resolve, which Execute calls by
// itself.
void KGraphInstanceNode::SetGraphPath(const KStringParameter& value) {
  graphPath = value;
  resolved = false;
}

std::shared_ptr<KSlot> KGraphInstanceNode::GetMainOutputSlot() const {
  for (const auto& slot : Slots())
    if (slot->SlotType() == KSlotType::Output) return slot;
  return nullptr;
}

void KGraphInstanceNode::OnAfterDeserialize() {
  KAbstractTextureNode::OnAfterDeserialize();
  // The stored slots stand until the inner graph is read, so that loading keeps their links.
  for (KInstanceSlot& slot : slotsStored)
    if (slot.dataType != KSlotDataType::Gray) slot.dataType = KSlotDataType::RGBA;
  MakeSlots(slotsStored);
  resolved = false;
}

void KGraphInstanceNode::Dispose() {
  if (inner) inner->CleanUp();
  KAbstractTextureNode::Dispose();
}

// Two passes put inputs before outputs whatever the order in the list, and keep the listed order
// within each group. Ids are taken as given, since links refer to slots by id.
void KGraphInstanceNode::MakeSlots(const std::vector<KInstanceSlot>& wanted) {
  std::vector<std::shared_ptr<KSlot>> made;
  for (bool output : {false, true})
    for (const KInstanceSlot& slot : wanted)
      if (slot.output == output)
        made.push_back(std::make_shared<KSlot>(slot.name, output ? KSlotType::Output : KSlotType::Input,
                                               slot.dataType, slot.id));
  ReplaceSlots(std::move(made));
}

// Dropping the inner graph is what makes Execute draw black.
void KGraphInstanceNode::Fail(KProblem kind, std::string text) {
  problem = kind;
  problemText = std::move(text);
  if (inner) inner->CleanUp();
  inner.reset();
}

std::vector<std::string> KGraphInstanceNode::Resolve() {
  resolved = true;
  problem = KProblem::None;
  problemText.clear();
  lostSlots.clear();
  // Without this, a newly read inner graph could match the old key and never run.
  lastRun.clear();
  const std::string path = graphPath.value.value_or("");
  innerFile.clear();
  if (inner) inner->CleanUp();
  inner.reset();
  // Like an empty texture path, an empty graph path is a choice: the instance draws black.
  if (path.empty()) {
    // Every early return rebuilds the stored slots, so the instance keeps its ids and links
    // although there is no inner graph to read them from.
    MakeSlots(slotsStored);
    return {};
  }
  const auto file = FindGraphFile(path);
  if (!file) {
    Fail(KProblem::MissingFile, NodeLabel(*this) + ": no graph file '" + path +
                                    "' beside the graph or under a resources root; it draws black.");
    MakeSlots(slotsStored);
    return {problemText};
  }
  innerFile = Canonical(*file);
  std::error_code timeError;
  // Taken before parsing, so a write to the file during the parse still shows up later as a
  // change.
  innerTime = fs::last_write_time(innerFile, timeError);
  // Has to come before the ChainEntry below, which puts this very file on the chain.
  if (OnChain(innerFile)) {
    Fail(KProblem::Loop, NodeLabel(*this) + ": instancing " + ChainText(innerFile) +
                             " is a loop across files; it draws black.");
    MakeSlots(slotsStored);
    return {problemText};
  }
  const ParsedGraph* parsed = nullptr;
  {
    // The entry lasts only for the parse; the result lives in the cache and outlasts it.
    ChainEntry entry(innerFile);
    parsed = &Parse(innerFile);
  }
  if (parsed->problem != KProblem::None) {
    // A loop further in is told by the instance that closes it.
    Fail(parsed->problem, parsed->problem == KProblem::Loop
                              ? parsed->failure
                              : NodeLabel(*this) + ": " + parsed->failure + "; it draws black.");
    MakeSlots(slotsStored);
    return {problemText};
  }
  if (inner) inner->CleanUp();
  inner = std::make_shared<KGraph>();
  // Feeds, parameter values and resolution are set on this copy, so instances of one file do not
  // disturb each other or the shared prototype.
  parsed->prototype->CopySerializeDataTo(*inner);

  std::vector<KInstanceSlot> wanted;
  for (const auto& input : inner->GraphData()->GetNodeOfType<KGraphInputNode>())
    wanted.push_back({0, input->InputId().value.value_or(""), false, input->outputSlot->DataType()});
  for (const auto& output : inner->GraphData()->GetNodeOfType<KOutputNode>())
    wanted.push_back({0, output->OutputId().value.value_or(""), true, ResultOf(*inner, *output).dataType});
  std::int32_t next = 0;
  // New ids start above all stored ones, lost ones included, so an old link cannot land on a new
  // slot. With stored ids 0, 1 and 2, where 1 is gone, a new input gets 3.
  for (const KInstanceSlot& slot : slotsStored) next = std::max(next, slot.id + 1);
  std::vector<std::string> warnings;
  std::vector<bool> kept(slotsStored.size(), false);
  // A slot keeps its id when name and direction both match a stored one; an input and an output
  // may share a name. The kept flags stop one stored id from being given out twice.
  for (KInstanceSlot& slot : wanted) {
    auto stored = std::ranges::find_if(
        slotsStored, [&](const KInstanceSlot& s) { return s.name == slot.name && s.output == slot.output; });
    if (stored != slotsStored.end() && !kept[stored - slotsStored.begin()]) {
      slot.id = stored->id;
      kept[stored - slotsStored.begin()] = true;
    } else {
      slot.id = next++;
    }
  }
  // Must run before slotsStored is overwritten, as the lost names and ids are known only from
  // there.
  for (std::size_t i = 0; i < slotsStored.size(); ++i)
    if (!kept[i]) {
      lostSlots.push_back(slotsStored[i].id);
      warnings.push_back(NodeLabel(*this) + ": " + innerFile.filename().string() + " no longer has the " +
                         (slotsStored[i].output ? "output" : "input") + " '" + slotsStored[i].name +
                         "' (slot " + std::to_string(slotsStored[i].id) + "); its links are dropped.");
    }
  slotsStored = wanted;
  MakeSlots(slotsStored);
  const auto exposed = KGraphTemplate::Parameters(*inner);
  if (values.is_object())
    for (const auto& [name, value] : values.items())
      if (std::ranges::none_of(exposed,
                               [&key = name](const KExposedParameter& p) { return p.stored.name == key; }))
        warnings.push_back(NodeLabel(*this) + ": " + innerFile.filename().string() +
                           " exposes no parameter '" + name + "'; its value is not used.");
  return warnings;
}

// Joins what the inner run depends on: values, resolution, precision, file time and, for each
// input, its link, the upstream node's execution count and the texture's address. The count
// reveals new content drawn into the same texture, the address a texture that was replaced.
std::string KGraphInstanceNode::RunKey(KGraphContext& context) const {
  const KTargetSettings targets = context.Targets();
  std::error_code error;
  Engine::Json::Value key = {values, targets.resolution.x, targets.resolution.y, targets.highPrecision,
                             fs::last_write_time(innerFile, error).time_since_epoch().count()};
  for (const auto& slot : GetInputSlots()) {
    const KSlotReference link = context.GetInputLink(KSlotReference::Create(GUID(), slot->Id()));
    const auto upstream = context.GetNode(link.NodeGuid());
    key.push_back({link.NodeGuid().ToString(), link.SlotId(), upstream ? upstream->ExecutionCount() : 0,
                   reinterpret_cast<std::uintptr_t>(context.GetRT(link).get())});
  }
  return key.dump();
}

bool KGraphInstanceNode::InnerFileChanged() const {
  if (innerFile.empty()) return false;
  std::error_code error;
  const auto time = fs::last_write_time(innerFile, error);
  // A time that cannot be read, as when the file is gone, counts as a change.
  return error || time != innerTime;
}

void KGraphInstanceNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  if (!resolved) Resolve();
  if (inner && InnerFileChanged()) Resolve();
  if (!inner) {
    for (const auto& slot : GetOutputSlots())
      KDrawing::FillTexture(run.Target(*slot), Engine::Color::Black());
    return;
  }
  // Inner instances may resolve during the run below, so the chain and the current file must stand
  // for this inner file until Execute returns.
  ChainEntry entry(innerFile);
  Engine::GraphFileScope scope(innerFile);
  const auto inputs = inner->GraphData()->GetNodeOfType<KGraphInputNode>();
  for (const auto& slot : GetInputSlots()) {
    const auto texture = run.Input(*slot);
    // Feeds are matched by name and set on every execution, even when the inner graph is not run
    // again. A null texture leaves the input to its own colour.
    for (const auto& input : inputs)
      if (input->InputId().value == slot->Name()) input->SetFeed(texture);
  }
  const auto outputs = inner->GraphData()->GetNodeOfType<KOutputNode>();
  std::vector<InnerResult> results;
  for (const auto& output : outputs) results.push_back(ResultOf(*inner, *output));
  if (const std::string key = RunKey(context); key != lastRun) {
    const KTargetSettings targets = context.Targets();
    inner->SetBaseResolution(targets.resolution);
    inner->SetUseHighPrecision(targets.highPrecision);
    // Values under names the inner graph does not expose stay stored but are left out here.
    Engine::Json::Value known = Engine::Json::Value::object();
    for (const KExposedParameter& p : KGraphTemplate::Parameters(*inner))
      if (values.is_object() && values.contains(p.stored.name)) known[p.stored.name] = values[p.stored.name];
    KGraphTemplate::Apply(*inner, known);
    std::vector<Engine::Guid> nodes;
    for (const InnerResult& result : results) nodes.push_back(result.node);
    inner->ExecuteForResults(nodes);
    ++innerRuns;
    // Recorded only after the run, so a run that throws is tried again next time.
    lastRun = key;
  }
  // Done even when the run was skipped: the previous inner textures are handed on again. Outputs
  // and results share the index i, while slots are found by name.
  for (std::size_t i = 0; i < outputs.size(); ++i)
    for (const auto& slot : GetOutputSlots())
      if (slot->Name() == outputs[i]->OutputId().value.value_or("")) {
        slot->SetDataType(results[i].dataType);
        context.HandOnRT(run.Reference(*slot), inner->GetRT(results[i].slot));
      }
}

}  // namespace Quorvel::Kiln
