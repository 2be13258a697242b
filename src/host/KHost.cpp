/*
 * Turns the names a host passes as text into nodes, slots, parameters and outputs of a graph, then
 * edits or runs the graph with what was found. The free functions keep no state between calls and
 * work on the graph or host they are given. FindNodes is the base of node lookup; FindNode narrows
 * its result to one node, and SetGraphParameter relies on that. KSeedOffset alone holds state, the
 * stored values of seeded nodes for as long as it lives. Outputs have to go through ExecuteOutputs
 * before ExecutedTexture can hand out their texture.
 */
#include "host/KHost.h"

#include <sched.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <thread>

#include "engine/Exceptions.h"
#include "engine/Object.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraphData.h"
#include "graph/KNodeDescription.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/graphs/KGraphTemplate.h"

namespace Quorvel::Kiln::Host {

namespace {

// A shorter hexadecimal text such as "add" is not tried as a GUID prefix, so it can name a kind or
// an Output without also matching GUIDs by chance.
constexpr std::size_t kMinGuidPrefix = 4;

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The parameter is an unsigned char because std::tolower is undefined for the negative values a
  // plain char may hold.
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// An empty text passes, so a caller has to check the length as well: every GUID starts with the
// empty text.
bool IsGuidText(std::string_view text) {
  return std::ranges::all_of(text, [](unsigned char c) { return std::isxdigit(c) || c == '-'; });
}

std::string Label(const KAbstractTextureNode& node) {
  return std::string(node.Descriptor().title) + " " + node.GUID().ToString();
}

template <class Node>
std::string Labels(const std::vector<std::shared_ptr<Node>>& nodes) {
  std::string labels;
  for (const auto& node : nodes) labels += (labels.empty() ? "" : ", ") + Label(*node);
  return labels;
}

}  // namespace

std::vector<std::string> LoadProblems(const KGraphHost& host) {
  std::vector<std::string> problems = host.Problems();
  if (host.LostElements())
    problems.push_back(std::to_string(host.DroppedNodes()) + " node(s) and " +
                       std::to_string(host.DroppedEdges()) + " edge(s) of the stored graph were left out.");
  return problems;
}

namespace {

KGraphHost Checked(KGraphHost host, const std::filesystem::path& name, bool strict) {
  // Only lost nodes or edges make a strict load fail. Problems the host logged without losing
  // anything do not.
  if (!strict || !host.LostElements()) return host;
  std::string lost;
  for (const auto& problem : LoadProblems(host)) lost += (lost.empty() ? "" : "; ") + problem;
  throw Engine::FormatException(name.string() + ": " + lost);
}

}  // namespace

KGraphHost Load(const std::filesystem::path& file, bool strict) {
  return Checked(KGraphHost::Load(file), file, strict);
}

KGraphHost Parse(std::string_view text, const std::filesystem::path& name, bool strict) {
  return Checked(KGraphHost::Parse(text, name), name, strict);
}

std::vector<std::shared_ptr<KAbstractTextureNode>> FindNodes(KGraph& graph, std::string_view target) {
  const std::string lower = Lower(target);
  std::vector<std::shared_ptr<KAbstractTextureNode>> found;
  for (const auto& node : graph.GraphData()->Nodes()) {
    const std::string guid = node->GUID().ToString();
    // A full GUID ends the search and drops matches gathered so far, so it names one node even if
    // another node matched in some other way. The comparison counts on ToString() writing
    // lower-case digits, as the target has been lowered.
    if (guid == lower) return {node};
    // "face" is four hexadecimal digits, so it matches GUIDs beginning with it and also an Output
    // whose id is "face"; both kinds of match end up in the result.
    const bool byGuid = lower.size() >= kMinGuidPrefix && IsGuidText(lower) && guid.starts_with(lower);
    const bool byKind = KNodeLibrary::Names(node->ClassName(), node->Descriptor().title, target);
    const auto* output = dynamic_cast<const KOutputNode*>(node.get());
    // The id is compared with the target as given, so letter case counts here, unlike for GUIDs.
    // An Output without an id matches no target.
    const bool byOutputId = output && output->OutputId().value == target;
    // The three tests are joined, so a node that matches in several ways is still listed once.
    if (byGuid || byKind || byOutputId) found.push_back(node);
  }
  return found;
}

std::shared_ptr<KAbstractTextureNode> FindNode(KGraph& graph, std::string_view target) {
  const auto found = FindNodes(graph, target);
  if (found.size() == 1) return found[0];
  if (found.empty())
    throw Engine::ArgumentException(
        "no node of the graph is '" + std::string(target) +
            "' (a GUID, a GUID prefix of 4 or more characters, the class or title of "
            "a kind the graph holds once, or an Output's id).",
        "target");
  throw Engine::ArgumentException("'" + std::string(target) + "' names " + std::to_string(found.size()) +
                                      " nodes of the graph (" + Labels(found) + "); name one by its GUID.",
                                  "target");
}

std::shared_ptr<KAbstractTextureNode> AddNode(KGraph& graph, std::string_view kind,
                                              Engine::Vector2 position) {
  const KNodeKind* found = KNodeLibrary::FindByName(kind);
  if (!found)
    throw Engine::ArgumentException(
        "No node kind is called '" + std::string(kind) + "'; kiln nodes lists them.", "kind");
  // The node gets its position before it joins the graph. The draw state is read, changed in x and
  // y and set back, which keeps its other fields.
  auto node = std::dynamic_pointer_cast<KAbstractTextureNode>(found->factory(&graph));
  KNodeDrawState state = node->DrawState();
  state.position.x = position.x;
  state.position.y = position.y;
  node->SetDrawState(state);
  graph.GraphData()->AddNode(node);
  return node;
}

std::shared_ptr<KSlot> FindSlot(const KAbstractTextureNode& node, std::string_view slot,
                                KSlotType direction) {
  const std::string wanted = Lower(slot);
  std::string names;
  for (const auto& candidate : node.Slots()) {
    if (candidate->SlotType() != direction) continue;
    // The first slot in the node's order that fits by name or id wins. Ids are compared as text,
    // so "1" finds id 1 but "01" does not.
    if (Lower(candidate->Name()) == wanted || std::to_string(candidate->Id()) == wanted) return candidate;
    names += (names.empty() ? "" : ", ") + candidate->Name() + " (" + std::to_string(candidate->Id()) + ")";
  }
  const std::string kind = direction == KSlotType::Input ? "input" : "output";
  throw Engine::ArgumentException(
      Label(node) + " has no " + kind + " slot '" + std::string(slot) + "'" +
          (names.empty() ? "; it has no " + kind + "s." : "; its " + kind + "s: " + names + "."),
      "slot");
}

namespace {

// Finds the graph's own pointer to the node. The address is compared as well as the GUID, because
// a second load of the same file can hold another node object with the same GUID. The returned
// reference points into the graph's map, so use it before the map changes.
const std::shared_ptr<KAbstractTextureNode>& NodeOfGraph(KGraph& graph, const KAbstractTextureNode& node) {
  const auto& nodes = graph.GraphData()->NodesByGuid();
  const auto found = nodes.find(node.GUID());
  if (found == nodes.end() || found->second.get() != &node)
    throw Engine::ArgumentException(Label(node) + " is not a node of this graph.", "node");
  return found->second;
}

}  // namespace

std::shared_ptr<IKEdge> Connect(KGraph& graph, const KAbstractTextureNode& from, std::string_view output,
                                const KAbstractTextureNode& to, std::string_view input) {
  NodeOfGraph(graph, from);
  NodeOfGraph(graph, to);
  // Both nodes and both slots are resolved before the graph is touched, so a wrong name leaves the
  // existing edges alone.
  const auto outputSlot = FindSlot(from, output, KSlotType::Output);
  const auto inputSlot = FindSlot(to, input, KSlotType::Input);
  KGraphData& data = *graph.GraphData();
  const KSlotReference target = KSlotReference::Create(to.GUID(), inputSlot->Id());
  // Gathered before the new edge is added, so that edge is not among those removed below. The
  // GUIDs are collected first because removing edges inside the loop would change the collection
  // being walked.
  std::vector<Engine::Guid> feeding;
  for (const auto& edge : data.Edges())
    if (edge->InputSlot() == target) feeding.push_back(edge->GUID());
  auto edge = std::make_shared<KEdge>(KSlotReference::Create(from.GUID(), outputSlot->Id()), target);
  // The new edge goes in before the old ones come out: if AddEdge throws, the input's former edges
  // have not been removed.
  data.AddEdge(edge);
  data.RemoveEdges(feeding);
  return edge;
}

void RemoveNode(KGraph& graph, const KAbstractTextureNode& node) {
  // Held by value, since the node may be destroyed once the graph lets go of it.
  const Engine::Guid guid = NodeOfGraph(graph, node)->GUID();
  KGraphData& data = *graph.GraphData();
  std::vector<Engine::Guid> touching;
  for (const auto& edge : data.Edges())
    if (edge->OutputSlot().NodeGuid() == guid || edge->InputSlot().NodeGuid() == guid)
      touching.push_back(edge->GUID());
  // Edges go before the node, so none is left pointing at a node that is gone. An edge from the
  // node to itself is listed once, as the test above joins both ends.
  data.RemoveEdges(touching);
  data.RemoveNodes({guid});
}

void RemoveEdge(KGraph& graph, const IKEdge& edge) {
  const auto found = graph.GraphData()->GetEdgeByGUID(edge.GUID());
  // Comparing addresses also covers a lookup that finds nothing, because a null pointer never
  // equals the address of the edge passed in.
  if (found.get() != &edge)
    throw Engine::ArgumentException("The edge " + edge.GUID().ToString() + " is not an edge of this graph.",
                                    "edge");
  graph.GraphData()->RemoveEdges({edge.GUID()});
}

bool IsSeedParameter(const KParameterDescription& p) {
  // The type test leaves a float named "seed" alone. The name has to end in the word: "noiseSeed"
  // counts, "seedCount" does not.
  return p.type == "int" && (p.name == "seed" || p.name.ends_with("Seed") || p.name.ends_with("seed"));
}

void OffsetSeeds(KGraph& graph, long long offset) {
  if (offset == 0) return;
  for (const auto& node : graph.GraphData()->Nodes()) {
    // Read once per node, so each of its seeds is shifted from the value it had before this node
    // was changed.
    const Engine::Json::Value current = CurrentValues(*node);
    for (const KParameterDescription& p : DescribeNode(*node).parameters) {
      if (!IsSeedParameter(p) || !current[p.name].is_number_integer()) continue;
      // Bounds are rounded inwards to whole numbers: 0.5 to 9.5 becomes 1 to 9.
      const long long min =
          p.min ? static_cast<long long>(std::ceil(*p.min)) : std::numeric_limits<int>::min();
      const long long max =
          p.max ? static_cast<long long>(std::floor(*p.max)) : std::numeric_limits<int>::max();
      // No whole number lies in the range, as with 0.2 to 0.8, which rounds to 1 and 0. Going on
      // would make the span zero and divide by it.
      if (max < min) continue;
      // Without declared bounds the span is 2^32, which needs long long.
      const long long span = max - min + 1;
      const long long stored = std::clamp(current[p.name].get<long long>(), min, max);
      // Kept within the range by wrapping rather than clamping, so that no two offsets of a
      // ranged seed collapse onto its bound.
      const long long shifted = min + (((stored - min + offset % span) % span) + span) % span;
      SetParameter(*node, p.name, Engine::Json::Value(shifted));
    }
  }
}

KSeedOffset::KSeedOffset(KGraph& graph, long long offset) {
  if (offset == 0) return;
  // The snapshots have to be complete before OffsetSeeds runs, or shifted values would be kept as
  // the originals. Each covers the node's whole stored form, and nodes without a seed are passed
  // over. The shared pointers keep the nodes alive until the destructor writes the values back.
  for (const auto& node : graph.GraphData()->Nodes()) {
    const auto parameters = DescribeNode(*node).parameters;
    if (std::ranges::none_of(parameters, IsSeedParameter)) continue;
    Engine::Json::Value stored;
    node->WriteStored(stored);
    stored_.emplace_back(node, std::move(stored));
  }
  OffsetSeeds(graph, offset);
}

KSeedOffset::~KSeedOffset() {
  for (auto& [node, stored] : stored_) node->ReadStored(stored);
}

void SetNodeParameter(KAbstractTextureNode& node, std::string_view name, const Engine::Json::Value& value) {
  if (SetParameter(node, name, value)) return;
  std::string names;
  for (const auto& p : DescribeNode(node).parameters) names += (names.empty() ? "" : ", ") + p.name;
  throw Engine::ArgumentException(
      Label(node) + " has no parameter '" + std::string(name) + "'" +
          (names.empty() ? std::string("; it has none.") : "; its parameters: " + names + "."),
      "name");
}

void SetGraphParameter(KGraph& graph, std::string_view targetAndName, const Engine::Json::Value& value) {
  // Splitting at the last dot lets the target contain dots: "a.b.opacity" is the parameter
  // "opacity" of "a.b".
  const auto dot = targetAndName.rfind('.');
  // Exposed names are identifiers, so a name without a '.' can only be one of them.
  if (dot == std::string_view::npos) {
    std::string exposed;
    for (const KExposedParameter& p : KGraphTemplate::Parameters(graph)) {
      if (p.stored.name == targetAndName) return KGraphTemplate::Set(graph, targetAndName, value);
      exposed += (exposed.empty() ? "" : ", ") + p.stored.name;
    }
    throw Engine::ArgumentException(
        "'" + std::string(targetAndName) +
            "' is neither a parameter the graph exposes nor TARGET.PARAMETER (e.g. "
            "Blend.opacity)" +
            (exposed.empty() ? std::string(".") : "; it exposes: " + exposed + "."),
        "name");
  }
  // Refuses an empty side, as in ".opacity" or "Blend.".
  if (dot == 0 || dot + 1 == targetAndName.size())
    throw Engine::ArgumentException(
        "'" + std::string(targetAndName) + "' is not TARGET.PARAMETER (e.g. Blend.opacity).", "name");
  SetNodeParameter(*FindNode(graph, targetAndName.substr(0, dot)), targetAndName.substr(dot + 1), value);
}

std::vector<std::shared_ptr<KOutputNode>> SelectOutputs(const KGraphHost& host,
                                                        const std::vector<std::string>& ids) {
  const auto outputs = host.Outputs();
  if (ids.empty()) return outputs;
  // Every id is checked before any output is chosen, so one unknown id fails the whole request
  // instead of giving a shorter list.
  for (const auto& id : ids) {
    if (std::ranges::any_of(outputs, [&](const auto& o) { return o->OutputId().value == id; })) continue;
    std::string known;
    for (const auto& o : outputs)
      known += (known.empty() ? "\"" : ", \"") + o->OutputId().value.value_or("") + "\"";
    throw Engine::ArgumentException(
        "The graph has no Output with the id \"" + id + "\"" +
            (known.empty() ? std::string("; it has no Output node.") : "; its outputs: " + known + "."),
        "outputs");
  }
  std::vector<std::shared_ptr<KOutputNode>> chosen;
  // Walks the outputs rather than the ids: an id given twice adds its output once, and outputs
  // sharing an id are all chosen.
  for (const auto& o : outputs)
    if (std::ranges::find(ids, o->OutputId().value.value_or("")) != ids.end()) chosen.push_back(o);
  return chosen;
}

void ExecuteOutputs(KGraphHost& host, const std::vector<std::shared_ptr<KOutputNode>>& outputs) {
  std::vector<Engine::Guid> guids;
  for (const auto& output : outputs) guids.push_back(output->GUID());
  host.Graph().ExecuteFor(guids);
}

std::shared_ptr<Engine::RenderTexture> ExecutedTexture(const KGraphHost& host, const KOutputNode& output) {
  auto texture = host.OutputTexture(output);
  if (!Engine::Object::IsAlive(texture))
    throw Engine::InvalidOperationException("The Output node " + output.GUID().ToString() + " (\"" +
                                            output.OutputId().value.value_or("") +
                                            "\") has not been executed.");
  return texture;
}

int CpuDriverThreads(long pixels) {
  // 256 x 256 gives a side of 256 and 4 threads; 255 x 255 gives 255 / 64 = 3 and so returns 0. A
  // picture that is not square counts as the square of equal area: 1024 x 512 has a side of about
  // 724, giving 11.
  const long perSide = std::lround(std::sqrt(static_cast<double>(pixels))) / 64;
  if (perSide < 4) return 0;
  // The cores the process may run on: a scheduler's task bound to a few of a node's cores
  // (Slurm's task/affinity, a container's cpuset) would otherwise start a thread per core of the node.
  cpu_set_t allowed;
  // If the affinity call fails, the hardware count stands in. That count may be 0 when unknown,
  // hence the lower limit of 1.
  const long cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                         ? std::max(1, CPU_COUNT(&allowed))
                         : std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::min(cores, perSide));
}

}  // namespace Quorvel::Kiln::Host
