#pragma once

// The operations an embedding host needs, over `KGraphHost`: find nodes, set parameters as the
// command line's --set does, execute for chosen outputs, read their pixels into the host's own
// buffer and save them as `kiln render` does. The Python module is one such host.
//
// Everything here runs on the thread that made the GL context (the first call that touches the
// GPU makes it, headless). Errors are exceptions of the engine's kinds (engine/Exceptions.h):
// - `Engine::ArgumentException`: a name that finds no node, parameter or output, or finds several;
//   a buffer of the wrong size; save options the format cannot hold;
// - `Engine::FormatException`: a parameter value of the wrong shape;
// - `Engine::InvalidOperationException`: reading an output that has not been executed;
// - `Engine::Exception`: what execution refuses (a connection loop) and file-system failures.
// The graph is left as it was when a call throws, except where a function says otherwise.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/JsonFields.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KEdge.h"
#include "graph/KNodeDescription.h"
#include "graph/KSlot.h"
#include "nodes/KGraphHost.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln {
class KAbstractTextureNode;
}

namespace Quorvel::Kiln::Host {

/// What the load of `host` left out, one line each: the problems it logged ("node <GUID> (<type
/// name>): <reason>"), then, when anything was left out, how many nodes and edges were (counting
/// the edges of a node left out, and those whose slot is gone, which log nothing).
std::vector<std::string> LoadProblems(const KGraphHost& host);
/// Loads `file` as `KGraphHost::Load` does (throwing `Engine::FormatException` for a file that is
/// no graph and `Engine::Exception` for one that cannot be read); with `strict`, a node or edge that
/// cannot be read throws `Engine::FormatException` listing `LoadProblems`, in place of being left out.
KGraphHost Load(const std::filesystem::path& file, bool strict = false);
/// As `Load`, from the text of a graph file; `name` stands for the file in errors.
KGraphHost Parse(std::string_view text, const std::filesystem::path& name, bool strict = false);

/// Every node `target` names: the node whose GUID it is; else the nodes whose GUID begins with it
/// (4 or more hexadecimal characters); the nodes of the kind whose class or title it is
/// (`KNodeLibrary::Names`: "Blend", "KBlendNode", "blend"); and the Output nodes whose id it is.
std::vector<std::shared_ptr<KAbstractTextureNode>> FindNodes(KGraph& graph, std::string_view target);
/// The one node `target` names (`FindNodes`). Throws `ArgumentException` saying so when it names
/// none or several, listing them.
std::shared_ptr<KAbstractTextureNode> FindNode(KGraph& graph, std::string_view target);

/// A new node of the kind `kind` names (`KNodeLibrary::FindByName`: "Blend", "KBlendNode") at
/// `position` in the editor's layout, appended to the graph. Throws `ArgumentException` for a name
/// that is no kind.
std::shared_ptr<KAbstractTextureNode> AddNode(KGraph& graph, std::string_view kind,
                                              Engine::Vector2 position = {});
/// The slot of `node` that `slot` names: its name ("Background", letter case ignored) or its id
/// as decimal text, of the given direction. Throws `ArgumentException` naming the node's slots of
/// that direction when there is none.
std::shared_ptr<KSlot> FindSlot(const KAbstractTextureNode& node, std::string_view slot, KSlotType direction);
/// Links an output slot of `from` to an input slot of `to`, both nodes of the graph, replacing the
/// edge that fed that input before, as node editors do. Throws `ArgumentException` for a node
/// that is not the graph's or a slot `FindSlot` does not find.
std::shared_ptr<IKEdge> Connect(KGraph& graph, const KAbstractTextureNode& from, std::string_view output,
                                const KAbstractTextureNode& to, std::string_view input);
/// Removes the node and every edge touching it, releasing its textures. Throws
/// `ArgumentException` when it is not the graph's.
void RemoveNode(KGraph& graph, const KAbstractTextureNode& node);
/// Removes the edge. Throws `ArgumentException` when it is not the graph's.
void RemoveEdge(KGraph& graph, const IKEdge& edge);

/// Whether a seed offset moves the parameter: an int stored as "seed" or under a name ending in
/// "Seed" or "seed" ("positionSeed").
bool IsSeedParameter(const KParameterDescription& parameter);
/// Adds `offset` to every seed parameter of every node, wrapping within the parameter's range
/// (the 32-bit range when it declares none), so that one number gives one reproducible variation
/// and 0 leaves the graph as stored (`kiln render --seed`).
void OffsetSeeds(KGraph& graph, long long offset);
/// `OffsetSeeds` for as long as it lives: the nodes get their stored values back, exactly, when it
/// ends.
class KSeedOffset {
 public:
  KSeedOffset(KGraph& graph, long long offset);
  ~KSeedOffset();
  KSeedOffset(const KSeedOffset&) = delete;
  KSeedOffset& operator=(const KSeedOffset&) = delete;

 private:
  std::vector<std::pair<std::shared_ptr<KAbstractTextureNode>, Engine::Json::Value>> stored_;
};

/// Sets the node's parameter `name` from `value`, in the stored form of its value, through the
/// kind's setter and range as `--set` does (`SetParameter`). Throws `ArgumentException` naming
/// the node's parameters when it has none of that name, and `FormatException` for a value of the
/// wrong shape; either way the node is unchanged.
void SetNodeParameter(KAbstractTextureNode& node, std::string_view name, const Engine::Json::Value& value);
/// Sets "TARGET.PARAMETER" (split at the last '.'; TARGET as `FindNode` takes it), or "NAME", a
/// parameter the graph exposes (`KGraphTemplate::Set`, every field it binds). Throws as `FindNode`
/// and `SetNodeParameter` do, and `ArgumentException` for a name without '.' that the graph does
/// not expose. The one place a host's name for a parameter is resolved.
void SetGraphParameter(KGraph& graph, std::string_view targetAndName, const Engine::Json::Value& value);

/// The Output nodes with the given ids, in the graph's order; all of them when `ids` is empty.
/// Throws `ArgumentException` for an id no Output node has, naming those there are.
std::vector<std::shared_ptr<KOutputNode>> SelectOutputs(const KGraphHost& host,
                                                        const std::vector<std::string>& ids);
/// Runs the outputs and every node upstream of them, and nothing else (`KGraph::ExecuteFor`).
/// Throws what execution throws (a connection loop).
void ExecuteOutputs(KGraphHost& host, const std::vector<std::shared_ptr<KOutputNode>>& outputs);

/// The texture the output drew in its last execution. Throws `InvalidOperationException` when it
/// has none (never executed, or its textures released since).
std::shared_ptr<Engine::RenderTexture> ExecutedTexture(const KGraphHost& host, const KOutputNode& output);

/// Worker threads for Mesa's CPU driver (llvmpipe) when each target has `pixels` pixels, for
/// `Engine::GpuDevice::EnsureContextWithCpuThreads` before the first execution. Every draw wakes
/// the threads and waits for the last, which costs a small target more than sharing its tiles
/// saves. Measured over chains of Invert nodes from 128 x 128 to 2048 x 2048, on this machine idle
/// and under a load of 20: about one thread per 64 pixels of the side was best or near it idle
/// (256 x 256: 4, 512 x 512: 8) and two to six times as fast as one per core below 512 x 512
/// under load; below 256 x 256 drawing on the calling thread alone was best either way.
int CpuDriverThreads(long pixels);

/// The layout of one output's pixels in a host's buffer.
struct KPixelShape {
  int width = 0;
  int height = 0;
  /// 4 for RGBA, 1 for an output whose input is Gray (the red channel of its texture).
  int channels = 4;
  /// 32-bit float samples, else bytes.
  bool isFloat = false;

  std::size_t Bytes() const;
};

/// The shape `ReadOutput` fills for the output as last executed: its texture's size, one channel
/// for a Gray input, floats for a high-precision texture unless `asFloat` says otherwise. Throws
/// `InvalidOperationException` when the output has no texture.
KPixelShape OutputShape(const KGraphHost& host, const KOutputNode& output, std::optional<bool> asFloat = {});
/// Reads the output's texture into `into`, rows from the top of the picture down as image files
/// hold them. Throws `InvalidOperationException` when the output has no texture and
/// `ArgumentException` when `into` is not `shape.Bytes()` long or `shape` is not this output's
/// size.
void ReadOutput(const KGraphHost& host, const KOutputNode& output, const KPixelShape& shape,
                std::span<std::byte> into);

/// A texture for a Load Texture node (`SupplyTexture`) from a host's pixels, rows from the top
/// down; one channel is gray (copied into red, green and blue, opaque). Throws `ArgumentException`
/// for a size outside 1..4096, channels other than 1, 3 or 4, or `pixels` of another length.
std::shared_ptr<Engine::Texture2D> TextureFromPixels(int width, int height, int channels, bool isFloat,
                                                     std::span<const std::byte> pixels);
/// Gives `texture` to the Load Texture nodes `name` stands for: those `FindNodes` finds, else
/// those whose stored path ends with "/" and `name` ("photo" for "Resources/Textures/photo").
/// Returns the nodes fed. Throws `ArgumentException` when it stands for no Load Texture node. The
/// one place a host's picture finds its node: a graph template's inputs belong here.
std::vector<std::shared_ptr<KAbstractTextureNode>> SupplyTexture(KGraph& graph, std::string_view name,
                                                                 std::shared_ptr<Engine::Texture> texture);

/// How `SaveOutputs` names and encodes its files.
struct KSaveOptions {
  /// png, jpg, exr or tga.
  std::string format = "png";
  /// The file name below the folder, without extension: text with the fields {output} (the
  /// output's id), {usage} (albedo, height, normal or none), {resolution} ("512x512") and {graph};
  /// '/' makes folders.
  std::string name = "{output}";
  /// What {graph} stands for.
  std::string graph = "graph";
  /// 8 or 16 for png, 16f or 32f for exr, 8 for jpg and tga; the format's default when absent.
  std::optional<std::string> depth = {};
  /// none, zip, piz or dwaa; `kiln render`'s defaults for this and the two below.
  std::string exrCompression = "piz";
  /// 1 to 100.
  int jpgQuality = 75;
  /// zlib's level, 0 to 9.
  int pngLevel = 1;
};

/// Writes the outputs as executed into `folder` (made when missing), all or nothing through
/// `Engine::File::FileBatch`, as `kiln render` writes them; returns the files in the outputs'
/// order. Throws `ArgumentException` for a format or depth it cannot write, a name that is not a
/// file below the folder or gives two outputs one file, `InvalidOperationException` for an output
/// that has not been executed, and `Exception` when a file cannot be written; then no file has
/// changed.
std::vector<std::filesystem::path> SaveOutputs(const KGraphHost& host,
                                               const std::vector<std::shared_ptr<KOutputNode>>& outputs,
                                               const std::filesystem::path& folder,
                                               const KSaveOptions& options);

}  // namespace Quorvel::Kiln::Host
