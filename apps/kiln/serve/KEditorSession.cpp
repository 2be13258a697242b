#include "KEditorSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <unordered_set>

#include "KApiError.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/ImageCodecs.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "graph/KGraphSerializer.h"
#include "graph/KNodeDescription.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/KOutputMaps.h"
#include "rendering/KDrawing.h"
#include "rendering/KPremitives.h"
#include "rendering/KPreviewRenderer.h"
#include "rendering/KView3DEnvironmentSettings.h"

namespace Quorvel::Kiln {

namespace fs = std::filesystem;
using Engine::Guid;
using Engine::Json::Value;

namespace {

const Value& Member(const Value& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) throw KApiError(400, std::string("The operation lacks \"") + key + "\".");
  return *it;
}

float Number(const Value& object, const char* key) {
  const Value& v = Member(object, key);
  if (!v.is_number() || !std::isfinite(v.get<double>()))
    throw KApiError(400, std::string("\"") + key + "\" is not a number.");
  return v.get<float>();
}

int Integer(const Value& object, const char* key) {
  const Value& v = Member(object, key);
  if (!v.is_number_integer() || v.get<std::int64_t>() < INT32_MIN || v.get<std::int64_t>() > INT32_MAX)
    throw KApiError(400, std::string("\"") + key + "\" is not an integer.");
  return v.get<int>();
}

std::vector<Guid> GuidList(const Value& object, const char* key) {
  const Value& list = Member(object, key);
  if (!list.is_array()) throw KApiError(400, std::string("\"") + key + "\" is not a list of GUIDs.");
  std::vector<Guid> guids;
  for (const Value& item : list) guids.push_back(ParseGuid(item, key));
  return guids;
}

Value GuidJson(const Guid& guid) { return guid.ToString(); }

Value SlotJson(const KSlotReference& slot) {
  return {{"node", GuidJson(slot.NodeGuid())}, {"slot", slot.SlotId()}};
}

const KNodeKind& KindOf(const Value& type) {
  if (!type.is_string()) throw KApiError(400, "\"type\" is not a node kind's name.");
  const std::string name = type.get<std::string>();
  const KNodeKind* kind = KNodeLibrary::Find(name);
  if (!kind) kind = KNodeLibrary::FindByName(name);
  if (!kind) throw KApiError(400, "No node kind is called '" + name.substr(0, 200) + "'.");
  return *kind;
}

// A node made through the stored form, so that a GUID chosen by the editor (to undo a removal or
// to paste) is taken exactly as a stored graph's would be.
std::shared_ptr<KAbstractTextureNode> MakeNode(const KNodeKind& kind, const Guid& guid,
                                               const Engine::Rect& at) {
  Value stored = {
      {"guidString", guid.ToString()},
      {"drawState", {{"position", {{"x", at.x}, {"y", at.y}, {"width", at.width}, {"height", at.height}}}}}};
  KGraphSerializer::KSerializedElement element{{std::string(kind.fullName)}, stored.dump()};
  auto node = KGraphSerializer::Deserialize<KAbstractTextureNode>(element);
  if (!node) throw KApiError(500, "The kind " + std::string(kind.fullName) + " made no node.");
  node->OnAfterDeserialize();
  return node;
}

std::shared_ptr<IKEdge> MakeEdge(const Guid& guid, const KSlotReference& from, const KSlotReference& to) {
  auto slot = [](const KSlotReference& ref) {
    return Value{{"nodeGuidSerialized", ref.NodeGuid().ToString()}, {"slotId", ref.SlotId()}};
  };
  Value stored = {{"guidSerialized", guid.ToString()}, {"outputSlot", slot(from)}, {"inputSlot", slot(to)}};
  auto edge = KGraphSerializer::Deserialize<KEdge>({{std::string(KEdge::kTypeFullName)}, stored.dump()});
  edge->OnAfterDeserialize();
  return edge;
}

Value ParametersOf(KAbstractTextureNode& node) {
  std::vector<KParameterDescription> parameters;
  KParameterDescriber describer(parameters);
  node.DescribeStored(describer);
  Value values = Value::object();
  for (auto& p : parameters) values[p.name] = std::move(p.defaultValue);
  return values;
}

void SetParameter(KAbstractTextureNode& node, const std::string& name, const Value& value) {
  try {
    if (!SetNodeParameter(node, name, value))
      throw KApiError(400, "A " + std::string(node.Descriptor().title) + " node has no parameter '" +
                               name.substr(0, 200) + "'.");
  } catch (const Engine::FormatException& e) {
    throw KApiError(400, e.what());
  }
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

Guid ParseGuid(const Value& text, const char* what) {
  if (text.is_string())
    if (auto guid = Guid::TryParse(text.get<std::string>())) return *guid;
  throw KApiError(
      400, std::string("\"") + what + "\" holds " + text.dump().substr(0, 80) + ", which is not a GUID.");
}

KEditorSession::KEditorSession(std::string name)
    : name_(std::move(name)), graph_(std::make_shared<KGraph>()) {}

KEditorSession::KEditorSession(std::string name, fs::path file) : KEditorSession(std::move(name)) {
  // Stamped first: a change made while the file is read is then seen as one.
  Load(file, *graph_, StampOf(file));
  ExecuteWholeGraph();
}

void KEditorSession::ExecuteWholeGraph() {
  try {
    Observed([&] { graph_->Execute(); });
  } catch (const std::exception& e) {
    executionError_ = e.what();
  }
}

void KEditorSession::Load(const fs::path& file, KGraph& graph, std::optional<DiskStamp> stamp) {
  Engine::LogCapture log;
  KGraphFile::KStoredCounts stored;
  try {
    stored = KGraphFile::Load(file, graph);
  } catch (const Engine::FormatException& e) {
    throw KApiError(422, e.what());
  }
  disk_ = stamp;
  lostOnLoad_.reset();
  const KGraphData& data = *graph.GraphData();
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

std::optional<KEditorSession::DiskStamp> KEditorSession::StampOf(const fs::path& file) {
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

std::optional<KEditorSession::DiskStamp> KEditorSession::ChangedOnDisk(const fs::path& file,
                                                                       bool trustSizeAndTime) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) return std::nullopt;
  const fs::file_time_type time = fs::last_write_time(file, error);
  if (error) return std::nullopt;
  // File times move in steps of the kernel's clock tick: two writes within one may share a time.
  if (trustSizeAndTime && disk_ && disk_->size == size && disk_->time == time) return std::nullopt;
  std::optional<DiskStamp> now = StampOf(file);
  if (now && disk_ && disk_->contentHash == now->contentHash) {
    disk_ = now;  // touched, not changed
    return std::nullopt;
  }
  return now;
}

bool KEditorSession::ReloadIfChangedOnDisk(const fs::path& file) {
  if (unsaved_) return false;
  const std::optional<DiskStamp> now = ChangedOnDisk(file, true);
  if (!now || (unreadable_ && unreadable_->contentHash == now->contentHash)) return false;
  auto graph = std::make_shared<KGraph>();
  try {
    Load(file, *graph, now);
  } catch (const KApiError& e) {
    unreadable_ = now;
    Engine::Debug::LogError("'" + name_ +
                            "' changed on disk and does not load; the editor keeps its graph: " + e.what());
    return false;
  }
  unreadable_.reset();
  graph_->CleanUp();
  graph_ = std::move(graph);
  runs_.clear();
  lastRun_.clear();
  executionError_.reset();
  ++version_;
  ExecuteWholeGraph();
  return true;
}

std::unique_ptr<KEditorSession> KEditorSession::Create(std::string name, fs::path file) {
  std::unique_ptr<KEditorSession> session(new KEditorSession(std::move(name)));
  session->Save(file);
  return session;
}

KEditorSession::~KEditorSession() {
  graph_->CleanUp();
  Engine::EndOfFrame();
}

template <class F>
std::vector<Guid> KEditorSession::Observed(F execution) {
  std::vector<Guid> ran;
  auto observer = KAbstractTextureNode::ExecutionObservers::Make(
      [&](KAbstractTextureNode& node, const KExecutionMetadata& metadata) {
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
    KAbstractTextureNode::OnAfterExecuting().Remove(observer);
    throw;
  }
  KAbstractTextureNode::OnAfterExecuting().Remove(observer);
  lastRunMs_ = Milliseconds(std::chrono::steady_clock::now() - start);
  lastRun_ = ran;
  executionError_.reset();
  return ran;
}

Value KEditorSession::State() const {
  KGraphData& data = *graph_->GraphData();
  Value nodes = Value::array();
  for (const auto& node : data.Nodes()) {
    const Engine::Rect& at = node->DrawState().position;
    Value n = {{"guid", GuidJson(node->GUID())},
               {"type", std::string(node->TypeFullName())},
               {"title", std::string(node->Descriptor().title)},
               {"position", {{"x", at.x}, {"y", at.y}}},
               {"parameters", ParametersOf(*node)}};
    auto run = runs_.find(node->GUID());
    n["picture"] = run == runs_.end() ? 0 : run->second.pictureVersion;
    n["ms"] = run == runs_.end() ? 0.0 : run->second.metadata.executionTimeMilis;
    nodes.push_back(std::move(n));
  }
  Value edges = Value::array();
  for (const auto& edge : data.Edges())
    edges.push_back({{"guid", GuidJson(edge->GUID())},
                     {"from", SlotJson(edge->OutputSlot())},
                     {"to", SlotJson(edge->InputSlot())}});
  const auto resolution = graph_->BaseResolution();
  Value state = {{"name", name_},
                 {"version", version_},
                 {"unsaved", unsaved_},
                 {"baseResolution", {{"x", resolution.x}, {"y", resolution.y}}},
                 {"useHighPrecision", graph_->UseHighPrecision()},
                 {"nodes", std::move(nodes)},
                 {"edges", std::move(edges)}};
  std::string error = lostOnLoad_.value_or("");
  if (executionError_) error += (error.empty() ? "" : " ") + *executionError_;
  state["error"] = error.empty() ? Value() : Value(error);
  return state;
}

std::shared_ptr<KAbstractTextureNode> KEditorSession::NodeOf(const Value& guidText) const {
  const Guid guid = ParseGuid(guidText, "node");
  auto node = graph_->GraphData()->GetNodeByGUID(guid);
  if (!node) throw KApiError(404, "No node of the graph has the GUID " + guid.ToString() + ".");
  return node;
}

void KEditorSession::ApplyOne(const Value& op, std::vector<Guid>& changed) {
  if (!op.is_object()) throw KApiError(400, "An operation is not a JSON object.");
  const Value& kind = Member(op, "op");
  const std::string name = kind.is_string() ? kind.get<std::string>() : "";
  KGraphData& data = *graph_->GraphData();

  if (name == "AddNode") {
    const KNodeKind& nodeKind = KindOf(Member(op, "type"));
    const Guid guid = op.contains("guid") ? ParseGuid(op["guid"], "guid") : Guid::NewGuid();
    if (data.GetNodeByGUID(guid)) throw KApiError(409, "Attempting to add new a node with existing GUID.");
    Engine::Rect at;
    if (op.contains("position")) {
      at.x = Number(op["position"], "x");
      at.y = Number(op["position"], "y");
    }
    auto node = MakeNode(nodeKind, guid, at);
    if (op.contains("parameters")) {
      if (!op["parameters"].is_object()) throw KApiError(400, "\"parameters\" is not an object.");
      for (const auto& [parameter, value] : op["parameters"].items()) SetParameter(*node, parameter, value);
    }
    data.AddNode(node);
    changed.push_back(guid);
  } else if (name == "AddEdge") {
    auto end = [&](const char* key, KSlotType direction) {
      const Value& slot = Member(op, key);
      if (!slot.is_object()) throw KApiError(400, std::string("\"") + key + "\" is not a slot {node, slot}.");
      auto node = NodeOf(Member(slot, "node"));
      const int id = Integer(slot, "slot");
      auto found = node->GetSlotById(id);
      if (!found || found->SlotType() != direction)
        throw KApiError(400, "A " + std::string(node->Descriptor().title) + " node has no " +
                                 (direction == KSlotType::Input ? "input" : "output") + " slot " +
                                 std::to_string(id) + ".");
      return KSlotReference::Create(node->GUID(), id);
    };
    const KSlotReference from = end("from", KSlotType::Output);
    const KSlotReference to = end("to", KSlotType::Input);
    for (const auto& edge : data.Edges())
      if (edge->InputSlot() == to && data.FindSlot(edge->OutputSlot()))
        throw KApiError(409, "That input already has an edge; remove it first.");
    const Guid guid = op.contains("guid") ? ParseGuid(op["guid"], "guid") : Guid::NewGuid();
    if (data.GetEdgeByGUID(guid)) throw KApiError(409, "Attempting to add new a edge with existing GUID.");
    data.AddEdge(MakeEdge(guid, from, to));
    changed.push_back(to.NodeGuid());
  } else if (name == "RemoveEdges") {
    std::vector<Guid> guids = GuidList(op, "edges");
    for (const Guid& guid : guids) {
      auto edge = data.GetEdgeByGUID(guid);
      if (!edge) throw KApiError(404, "No edge of the graph has the GUID " + guid.ToString() + ".");
      changed.push_back(edge->InputSlot().NodeGuid());
    }
    data.RemoveEdges(guids);
  } else if (name == "RemoveNodes") {
    std::vector<Guid> guids = GuidList(op, "nodes");
    for (const Guid& guid : guids) NodeOf(guid.ToString());
    const std::unordered_set<Guid> removed(guids.begin(), guids.end());
    std::vector<Guid> edges;
    for (const auto& edge : data.Edges()) {
      const bool fromRemoved = removed.contains(edge->OutputSlot().NodeGuid());
      if (fromRemoved || removed.contains(edge->InputSlot().NodeGuid())) edges.push_back(edge->GUID());
      if (fromRemoved && !removed.contains(edge->InputSlot().NodeGuid()))
        changed.push_back(edge->InputSlot().NodeGuid());
    }
    data.RemoveEdges(edges);
    data.RemoveNodes(guids);
    for (const Guid& guid : guids) runs_.erase(guid);
  } else if (name == "MoveNodes") {
    std::vector<Guid> guids = GuidList(op, "nodes");
    for (const Guid& guid : guids) NodeOf(guid.ToString());
    const Value& delta = Member(op, "delta");
    data.MoveNodes(guids, {Number(delta, "x"), Number(delta, "y")});
  } else if (name == "SetParameter") {
    auto node = NodeOf(Member(op, "node"));
    const Value& parameter = Member(op, "name");
    if (!parameter.is_string()) throw KApiError(400, "\"name\" is not a parameter's name.");
    SetParameter(*node, parameter.get<std::string>(), Member(op, "value"));
    changed.push_back(node->GUID());
  } else {
    throw KApiError(400, "Unknown operation " + kind.dump().substr(0, 80) +
                             "; the operations are AddNode, AddEdge, RemoveNodes, RemoveEdges, MoveNodes "
                             "and SetParameter.");
  }
}

std::vector<Guid> KEditorSession::Apply(const Value& operations) {
  if (!operations.is_array() || operations.empty())
    throw KApiError(400, "\"operations\" is not a list of operations.");
  if (operations.size() > kMaxOperations) throw KApiError(413, "One edit carries too many operations.");
  const Value snapshot = graph_->Store();
  std::vector<Guid> changed;
  try {
    for (const Value& op : operations) ApplyOne(op, changed);
  } catch (...) {
    RestoreAfterFailure(snapshot, changed);
    throw;
  }
  // Nodes that were changed and then removed in the same edit do not run.
  KGraphData& data = *graph_->GraphData();
  std::vector<Guid> start;
  for (const Guid& guid : changed)
    if (data.GetNodeByGUID(guid) && std::find(start.begin(), start.end(), guid) == start.end())
      start.push_back(guid);
  std::vector<Guid> ran;
  if (!start.empty()) {
    try {
      ran = Observed([&] { graph_->ExecuteAt(start); });
    } catch (const std::exception& e) {
      const std::string message = e.what();
      RestoreAfterFailure(snapshot, start);
      throw KApiError(409, message);
    }
  }
  ++version_;
  unsaved_ = true;
  return ran;
}

void KEditorSession::RestoreAfterFailure(const Value& snapshot, const std::vector<Guid>& changed) {
  graph_->Load(snapshot);
  // Nodes that drew in the failed run, or lost their textures to a removal, draw their old state.
  KGraphData& data = *graph_->GraphData();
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
  for (const Guid& guid : nodes) NodeOf(guid.ToString());
  try {
    if (nodes.empty()) return Observed([&] { graph_->Execute(); });
    return Observed([&] { graph_->ExecuteAt(nodes); });
  } catch (const std::exception& e) {
    executionError_ = e.what();
    throw KApiError(409, e.what());
  }
}

std::vector<std::uint8_t> KEditorSession::Thumbnail(const Guid& guid, std::optional<int> slot, int size) {
  if (size < 1 || size > kMaxThumbnailSize)
    throw KApiError(400, "The thumbnail size must be 1 to " + std::to_string(kMaxThumbnailSize) + ".");
  auto node = NodeOf(guid.ToString());
  std::shared_ptr<Engine::RenderTexture> source;
  if (slot) {
    auto found = node->GetSlotById(*slot);
    if (!found || found->SlotType() != KSlotType::Output)
      throw KApiError(400, "A " + std::string(node->Descriptor().title) + " node has no output slot " +
                               std::to_string(*slot) + ".");
    source = graph_->GetRT(KSlotReference::Create(guid, *slot));
  } else {
    source = graph_->GetMainRT(guid);
  }
  if (!Engine::Object::IsAlive(source)) throw KApiError(404, "The node has not drawn a picture yet.");

  // The longer side gets `size` pixels and the picture keeps its proportions.
  const int w = source->Width(), h = source->Height();
  const int width = w >= h ? size : std::max(1, static_cast<int>(std::lround(double(size) * w / h)));
  const int height = h >= w ? size : std::max(1, static_cast<int>(std::lround(double(size) * h / w)));
  if (!thumbnailMaterial_)
    thumbnailMaterial_ = std::make_shared<Engine::Material>(Engine::Shader::Find("Hidden/Kiln/Output"));
  if (source->ChannelCount() == 1)
    thumbnailMaterial_->EnableKeyword("RRR");
  else
    thumbnailMaterial_->DisableKeyword("RRR");
  thumbnailMaterial_->SetTexture("_MainTex", source);

  auto target = std::make_shared<Engine::RenderTexture>(width, height, 0, Engine::RenderTextureFormat::ARGB32,
                                                        Engine::RenderTextureReadWrite::Linear);
  auto pixels = std::make_shared<Engine::Texture2D>(width, height, Engine::TextureFormat::RGBA32, false);
  KDrawing::DrawFullQuad(target, *thumbnailMaterial_, 0);
  KDrawing::ReadFromRT(*pixels, target);
  thumbnailMaterial_->SetTexture("_MainTex", nullptr);
  auto png = Engine::ImageConversion::EncodeToPNG(pixels->View());
  Engine::Object::Destroy(target);
  Engine::Object::Destroy(pixels);
  return png;
}

std::vector<std::uint8_t> KEditorSession::Preview(const std::string& mesh, int size) {
  if (size < 1 || size > kMaxThumbnailSize)
    throw KApiError(400, "The preview size must be 1 to " + std::to_string(kMaxThumbnailSize) + ".");
  // Mesh files are for the command line; a request names only the built-in meshes.
  const auto type = KPremitives::FromName(mesh);
  if (!type || *type == KPremitives::KMeshType::Custom)
    throw KApiError(400, "The preview mesh must be plane, cube, sphere, cylinder or torus.");
  if (!previewRenderer_) {
    previewSettings_ = std::make_unique<KView3DEnvironmentSettings>();
    previewRenderer_ = std::make_unique<KPreviewRenderer>();
  }
  previewSettings_->SetMeshType(*type);
  auto target = std::make_shared<Engine::RenderTexture>(size, size, 0, Engine::RenderTextureFormat::ARGB32,
                                                        Engine::RenderTextureReadWrite::sRGB);
  previewRenderer_->Render(*previewSettings_, OutputMapsOf(*graph_), previewSettings_->GetMesh(), target,
                           {size, size});
  const std::vector<std::uint8_t> pixels = ReadPixels8(target);
  Engine::Object::Destroy(target);
  return Engine::ImageConversion::EncodeToPNG(Engine::ImageView::Of(size, size, pixels));
}

void KEditorSession::Save(const fs::path& file, bool overwrite) {
  if (!overwrite && lostOnLoad_)
    throw KApiError(
        409, *lostOnLoad_ + " Saving would drop them from the file; overwrite it to save without them.");
  if (!overwrite && ChangedOnDisk(file, false))
    throw KApiError(409, "'" + name_ +
                             "' has changed on disk since the editor read it; saving would overwrite those "
                             "changes. Reload the page to edit the file as it is now, or overwrite it.");
  KGraphFile::Save(*graph_, file);
  disk_ = StampOf(file);
  lostOnLoad_.reset();
  unsaved_ = false;
}

Value KEditorSession::Timings() const {
  Value nodes = Value::array();
  for (const Guid& guid : lastRun_) {
    auto run = runs_.find(guid);
    if (run == runs_.end()) continue;  // removed since
    const KExecutionMetadata& m = run->second.metadata;
    nodes.push_back({{"guid", GuidJson(guid)},
                     {"ms", m.executionTimeMilis},
                     {"resolution", {{"x", m.resolution.x}, {"y", m.resolution.y}}},
                     {"format", static_cast<int>(m.format)}});
  }
  return {{"totalMs", lastRunMs_}, {"nodes", std::move(nodes)}};
}

}  // namespace Quorvel::Kiln
