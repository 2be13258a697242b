#include "host/KHost.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "engine/EnumMembers.h"
#include "engine/Exceptions.h"
#include "engine/FileSystem.h"
#include "engine/gpu/PixelReadback.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"
#include "graph/KNodeDescription.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace Quorvel::Kiln::Host {

namespace {

constexpr std::size_t kMinGuidPrefix = 4;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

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

std::string UsageName(KTextureUsage usage) {
  const std::string_view name = Engine::EnumName(usage);
  return name.empty() ? std::to_string(static_cast<int>(usage)) : Lower(name);
}

bool IsGrayInput(const KGraphHost& host, const KOutputNode& output) {
  const auto context = KGraphContext::Create(host.Graph());
  const auto upstream =
      context.GetSlot(context.GetInputLink(KSlotReference::Create(output.GUID(), output.inputSlot->Id())));
  return upstream && upstream->DataType() == KSlotDataType::Gray;
}

std::shared_ptr<Engine::RenderTexture> ExecutedTexture(const KGraphHost& host, const KOutputNode& output) {
  auto texture = host.OutputTexture(output);
  if (!Engine::Object::IsAlive(texture))
    throw Engine::InvalidOperationException("The Output node " + output.GUID().ToString() + " (\"" +
                                            output.OutputId().value.value_or("") +
                                            "\") has not been executed.");
  return texture;
}

/// The encoder settings the options give, as `kiln render`'s options give them.
KImageEncoding EncodingFor(const KSaveOptions& options) {
  const std::string& format = options.format;
  const std::optional<std::string>& depth = options.depth;
  static const std::map<std::string, std::vector<std::string>> kDepths = {
      {"png", {"8", "16"}}, {"jpg", {"8"}}, {"exr", {"16f", "32f"}}, {"tga", {"8"}}};
  const auto depths = kDepths.find(format);
  if (depths == kDepths.end())
    throw Engine::ArgumentException("Unknown image format '" + format + "': expected png, jpg, exr or tga.",
                                    "format");
  const std::string chosen = depth.value_or(depths->second.front());
  if (std::ranges::find(depths->second, chosen) == depths->second.end()) {
    std::string allowed;
    for (const auto& d : depths->second) allowed += (allowed.empty() ? "" : ", ") + d;
    throw Engine::ArgumentException(
        "A " + format + " file holds the bit depths " + allowed + ", not " + chosen + ".", "depth");
  }
  KImageEncoding encoding;
  encoding.png.bitDepth = chosen == "16" ? 16 : 8;
  encoding.exr.floatSamples = chosen == "32f";
  using Engine::ImageConversion::ExrCompression;
  static const std::map<std::string, ExrCompression> kCompressions = {{"none", ExrCompression::None},
                                                                      {"zip", ExrCompression::Zip},
                                                                      {"piz", ExrCompression::Piz},
                                                                      {"dwaa", ExrCompression::Dwaa}};
  const auto compression = kCompressions.find(options.exrCompression);
  if (compression == kCompressions.end())
    throw Engine::ArgumentException(
        "Unknown EXR compression '" + options.exrCompression + "': expected none, zip, piz or dwaa.",
        "exrCompression");
  encoding.exr.compression = compression->second;
  if (options.jpgQuality < 1 || options.jpgQuality > 100)
    throw Engine::ArgumentException(
        "A JPG quality is 1 to 100, not " + std::to_string(options.jpgQuality) + ".", "jpgQuality");
  if (options.pngLevel < 0 || options.pngLevel > 9)
    throw Engine::ArgumentException("A PNG level is 0 to 9, not " + std::to_string(options.pngLevel) + ".",
                                    "pngLevel");
  encoding.jpgQuality = options.jpgQuality;
  encoding.png.level = options.pngLevel;
  return encoding;
}

KImageExtension ExtensionOf(const std::string& format) {
  if (format == "jpg") return KImageExtension::JPG;
  if (format == "exr") return KImageExtension::EXR;
  if (format == "tga") return KImageExtension::TGA;
  return KImageExtension::PNG;
}

/// The file `pattern` gives below the folder, without extension.
std::filesystem::path ExpandName(const std::string& pattern,
                                 const std::map<std::string, std::string>& fields) {
  std::string name;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '}')
      throw Engine::ArgumentException("The name '" + pattern + "' has a '}' that closes no field.", "name");
    if (pattern[i] != '{') {
      name += pattern[i];
      continue;
    }
    const auto close = pattern.find('}', i);
    if (close == std::string::npos)
      throw Engine::ArgumentException("The name '" + pattern + "' has a '{' that does not close.", "name");
    const std::string field = pattern.substr(i + 1, close - i - 1);
    const auto value = fields.find(field);
    if (value == fields.end())
      throw Engine::ArgumentException("The name '" + pattern + "' has no field {" + field +
                                          "}: it may use {output}, {usage}, {resolution} and {graph}.",
                                      "name");
    name += value->second;
    i = close;
  }
  const std::filesystem::path path(name);
  bool badPart = path.empty() || path.is_absolute();
  for (const auto& part : path) badPart = badPart || part.empty() || part == "." || part == "..";
  if (badPart || name.ends_with('/') || name.find('\0') != std::string::npos)
    throw Engine::ArgumentException("The name '" + name + "' is not a file name below the output folder.",
                                    "name");
  return path;
}

/// True when the node's stored path is `name` or ends with "/" and `name`.
bool PathEndsWith(const KLoadTextureNode& node, std::string_view name) {
  const std::string_view path = node.FilePath().value ? std::string_view(*node.FilePath().value) : "";
  return !name.empty() && path.ends_with(name) &&
         (path.size() == name.size() || path[path.size() - name.size() - 1] == '/');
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
    if (guid == lower) return {node};
    const bool byGuid = lower.size() >= kMinGuidPrefix && IsGuidText(lower) && guid.starts_with(lower);
    const bool byKind = KNodeLibrary::Names(node->ClassName(), node->Descriptor().title, target);
    const auto* output = dynamic_cast<const KOutputNode*>(node.get());
    const bool byOutputId = output && output->OutputId().value == target;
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
  const auto outputSlot = FindSlot(from, output, KSlotType::Output);
  const auto inputSlot = FindSlot(to, input, KSlotType::Input);
  KGraphData& data = *graph.GraphData();
  const KSlotReference target = KSlotReference::Create(to.GUID(), inputSlot->Id());
  std::vector<Engine::Guid> feeding;
  for (const auto& edge : data.Edges())
    if (edge->InputSlot() == target) feeding.push_back(edge->GUID());
  auto edge = std::make_shared<KEdge>(KSlotReference::Create(from.GUID(), outputSlot->Id()), target);
  data.AddEdge(edge);
  data.RemoveEdges(feeding);
  return edge;
}

void RemoveNode(KGraph& graph, const KAbstractTextureNode& node) {
  const Engine::Guid guid = NodeOfGraph(graph, node)->GUID();
  KGraphData& data = *graph.GraphData();
  std::vector<Engine::Guid> touching;
  for (const auto& edge : data.Edges())
    if (edge->OutputSlot().NodeGuid() == guid || edge->InputSlot().NodeGuid() == guid)
      touching.push_back(edge->GUID());
  data.RemoveEdges(touching);
  data.RemoveNodes({guid});
}

void RemoveEdge(KGraph& graph, const IKEdge& edge) {
  const auto found = graph.GraphData()->GetEdgeByGUID(edge.GUID());
  if (found.get() != &edge)
    throw Engine::ArgumentException("The edge " + edge.GUID().ToString() + " is not an edge of this graph.",
                                    "edge");
  graph.GraphData()->RemoveEdges({edge.GUID()});
}

bool IsSeedParameter(const KParameterDescription& p) {
  return p.type == "int" && (p.name == "seed" || p.name.ends_with("Seed") || p.name.ends_with("seed"));
}

void OffsetSeeds(KGraph& graph, long long offset) {
  if (offset == 0) return;
  for (const auto& node : graph.GraphData()->Nodes()) {
    const Engine::Json::Value current = CurrentValues(*node);
    for (const KParameterDescription& p : DescribeNode(*node).parameters) {
      if (!IsSeedParameter(p) || !current[p.name].is_number_integer()) continue;
      const long long min =
          p.min ? static_cast<long long>(std::ceil(*p.min)) : std::numeric_limits<int>::min();
      const long long max =
          p.max ? static_cast<long long>(std::floor(*p.max)) : std::numeric_limits<int>::max();
      if (max < min) continue;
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
  const auto dot = targetAndName.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == targetAndName.size())
    throw Engine::ArgumentException(
        "'" + std::string(targetAndName) + "' is not TARGET.PARAMETER (e.g. Blend.opacity).", "name");
  SetNodeParameter(*FindNode(graph, targetAndName.substr(0, dot)), targetAndName.substr(dot + 1), value);
}

std::vector<std::shared_ptr<KOutputNode>> SelectOutputs(const KGraphHost& host,
                                                        const std::vector<std::string>& ids) {
  const auto outputs = host.Outputs();
  if (ids.empty()) return outputs;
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
  for (const auto& o : outputs)
    if (std::ranges::find(ids, o->OutputId().value.value_or("")) != ids.end()) chosen.push_back(o);
  return chosen;
}

void ExecuteOutputs(KGraphHost& host, const std::vector<std::shared_ptr<KOutputNode>>& outputs) {
  std::vector<Engine::Guid> guids;
  for (const auto& output : outputs) guids.push_back(output->GUID());
  host.Graph().ExecuteFor(guids);
}

std::size_t KPixelShape::Bytes() const { return Engine::PixelBytes(width, height, channels, isFloat); }

KPixelShape OutputShape(const KGraphHost& host, const KOutputNode& output, std::optional<bool> asFloat) {
  const auto texture = ExecutedTexture(host, output);
  return {texture->Width(), texture->Height(), IsGrayInput(host, output) ? 1 : 4,
          asFloat.value_or(texture->Format() == Engine::RenderTextureFormat::ARGBFloat)};
}

void ReadOutput(const KGraphHost& host, const KOutputNode& output, const KPixelShape& shape,
                std::span<std::byte> into) {
  const auto texture = ExecutedTexture(host, output);
  if (shape.width != texture->Width() || shape.height != texture->Height())
    throw Engine::ArgumentException(
        "The output is " + std::to_string(texture->Width()) + " x " + std::to_string(texture->Height()) +
            ", not " + std::to_string(shape.width) + " x " + std::to_string(shape.height) + ".",
        "shape");
  Engine::ReadRenderTexture(*texture, {into, shape.channels, shape.isFloat});
}

std::shared_ptr<Engine::Texture2D> TextureFromPixels(int width, int height, int channels, bool isFloat,
                                                     std::span<const std::byte> pixels) {
  if (channels != 1 && channels != 3 && channels != 4)
    throw Engine::ArgumentException("A picture has 1, 3 or 4 channels, not " + std::to_string(channels) + ".",
                                    "channels");
  // As the graph's own textures: a picture is drawn into one of them anyway.
  constexpr int kMaxSide = 4096;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    throw Engine::ArgumentException("A picture is 1 to 4096 pixels on each side, not " +
                                        std::to_string(width) + " x " + std::to_string(height) + ".",
                                    "width");
  const std::size_t needed = Engine::PixelBytes(width, height, channels, isFloat);
  if (pixels.size() != needed)
    throw Engine::ArgumentException("A " + std::to_string(width) + " x " + std::to_string(height) +
                                        " picture of " + std::to_string(channels) + " channels needs " +
                                        std::to_string(needed) + " bytes, not " +
                                        std::to_string(pixels.size()) + ".",
                                    "pixels");
  auto texture = std::make_shared<Engine::Texture2D>(
      width, height, isFloat ? Engine::TextureFormat::RGBAFloat : Engine::TextureFormat::RGBA32, false, true);
  const auto fill = [&](auto* to, const auto* from) {
    using Sample = std::remove_cv_t<std::remove_pointer_t<decltype(to)>>;
    constexpr Sample one = std::is_same_v<Sample, float> ? Sample(1) : Sample(255);
    for (int y = 0; y < height; ++y) {
      // Texture rows go from the bottom up.
      const auto* row = from + static_cast<std::size_t>(height - 1 - y) * width * channels;
      auto* out = to + static_cast<std::size_t>(y) * width * 4;
      for (int x = 0; x < width; ++x, row += channels, out += 4) {
        out[0] = row[0];
        out[1] = channels == 1 ? row[0] : row[1];
        out[2] = channels == 1 ? row[0] : row[2];
        out[3] = channels == 4 ? row[3] : one;
      }
    }
  };
  if (isFloat)
    fill(texture->PixelsFloat().data(), reinterpret_cast<const float*>(pixels.data()));
  else
    fill(texture->Pixels8().data(), reinterpret_cast<const std::uint8_t*>(pixels.data()));
  texture->Apply(false);
  return texture;
}

std::vector<std::shared_ptr<KAbstractTextureNode>> SupplyTexture(KGraph& graph, std::string_view name,
                                                                 std::shared_ptr<Engine::Texture> texture) {
  std::vector<std::shared_ptr<KAbstractTextureNode>> fed;
  for (const auto& node : FindNodes(graph, name))
    if (std::dynamic_pointer_cast<KLoadTextureNode>(node)) fed.push_back(node);
  if (fed.empty())
    for (const auto& node : graph.GraphData()->Nodes())
      if (const auto load = std::dynamic_pointer_cast<KLoadTextureNode>(node);
          load && PathEndsWith(*load, name))
        fed.push_back(node);
  if (fed.empty())
    throw Engine::ArgumentException(
        "No Load Texture node of the graph is '" + std::string(name) +
            "' (its GUID, a GUID prefix, \"Load Texture\" when there is one, or the last "
            "part of its stored path).",
        "inputs");
  for (const auto& node : fed) std::static_pointer_cast<KLoadTextureNode>(node)->SetCustomTexture(texture);
  return fed;
}

std::vector<std::filesystem::path> SaveOutputs(const KGraphHost& host,
                                               const std::vector<std::shared_ptr<KOutputNode>>& outputs,
                                               const std::filesystem::path& folder,
                                               const KSaveOptions& options) {
  const KImageEncoding encoding = EncodingFor(options);
  std::vector<std::filesystem::path> files;
  std::map<std::filesystem::path, std::string> owners;
  for (const auto& output : outputs) {
    const auto texture = ExecutedTexture(host, *output);
    const std::string id = output->OutputId().value.value_or("");
    std::filesystem::path file =
        folder / ExpandName(options.name, {{"output", id},
                                           {"usage", UsageName(output->Usage().value)},
                                           {"resolution", std::to_string(texture->Width()) + "x" +
                                                              std::to_string(texture->Height())},
                                           {"graph", options.graph}});
    file += "." + options.format;
    if (auto [it, added] = owners.emplace(file, id); !added)
      throw Engine::ArgumentException("The name '" + options.name + "' gives " + file.string() +
                                          " to both output \"" + it->second + "\" and \"" + id +
                                          "\"; nothing was written. Add {output} or {usage} to it.",
                                      "name");
    files.push_back(file);
  }
  const auto context = KGraphContext::Create(host.Graph());
  Engine::File::FileBatch batch;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    std::error_code error;
    std::filesystem::create_directories(files[i].parent_path(), error);
    if (error)
      throw Engine::Exception("Cannot make the folder " + files[i].parent_path().string() + ": " +
                              error.message());
    const auto image = outputs[i]->EncodeImage(context, ExtensionOf(options.format), encoding);
    batch.Add(files[i], image->bytes);
  }
  batch.Commit();
  return files;
}

}  // namespace Quorvel::Kiln::Host
