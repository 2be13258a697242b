/*
 * Moves pixels between a host's buffers and the graph's textures. For reading, a host runs the
 * output, asks OutputShape for the layout, makes a buffer of KPixelShape::Bytes() and passes both
 * to ReadOutput. For supplying a picture, TextureFromPixels builds a four-channel texture and
 * SupplyTexture hands it to the matching Load Texture nodes, before the graph is run.
 */
#include <algorithm>

#include "engine/Exceptions.h"
#include "engine/gpu/PixelReadback.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"
#include "host/KHost.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace Quorvel::Kiln::Host {

namespace {

// Follows the link into the output's input slot back to the slot that feeds it and looks at that
// slot's type. With no such slot the answer is false, so the output counts as RGBA.
bool IsGrayInput(const KGraphHost& host, const KOutputNode& output) {
  const auto context = KGraphContext::Create(host.Graph());
  const auto upstream =
      context.GetSlot(context.GetInputLink(KSlotReference::Create(output.GUID(), output.inputSlot->Id())));
  return upstream && upstream->DataType() == KSlotDataType::Gray;
}

/// True when the node's stored path is `name` or ends with "/" and `name`.
bool PathEndsWith(const KLoadTextureNode& node, std::string_view name) {
  const std::string_view path = node.FilePath().value ? std::string_view(*node.FilePath().value) : "";
  // For "photo" and "Resources/Textures/photo" the character before the match, at index 18, is
  // '/', so it fits; "myphoto" does not. The equal-size test comes first because the index would
  // otherwise wrap below zero. An empty name is refused, as every path ends with it.
  return !name.empty() && path.ends_with(name) &&
         (path.size() == name.size() || path[path.size() - name.size() - 1] == '/');
}

}  // namespace

std::size_t KPixelShape::Bytes() const { return Engine::PixelBytes(width, height, channels, isFloat); }

KPixelShape OutputShape(const KGraphHost& host, const KOutputNode& output, std::optional<bool> asFloat) {
  const auto texture = ExecutedTexture(host, output);
  return {texture->Width(), texture->Height(), IsGrayInput(host, output) ? 1 : 4,
          asFloat.value_or(texture->Format() == Engine::RenderTextureFormat::ARGBFloat)};
}

void ReadOutput(const KGraphHost& host, const KOutputNode& output, const KPixelShape& shape,
                std::span<std::byte> into) {
  const auto texture = ExecutedTexture(host, output);
  // Only the size has to agree with the texture. Channels and sample type are the caller's choice
  // and go on to the readback, so a Gray output can also be read with four channels.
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
  // Computed after the channel and side checks, so the largest case is 4096 x 4096 with four
  // floats, 268,435,456 bytes. The exact length matters because the copy below reads without
  // further bounds checks.
  const std::size_t needed = Engine::PixelBytes(width, height, channels, isFloat);
  if (pixels.size() != needed)
    throw Engine::ArgumentException("A " + std::to_string(width) + " x " + std::to_string(height) +
                                        " picture of " + std::to_string(channels) + " channels needs " +
                                        std::to_string(needed) + " bytes, not " +
                                        std::to_string(pixels.size()) + ".",
                                    "pixels");
  auto texture = std::make_shared<Engine::Texture2D>(
      width, height, isFloat ? Engine::TextureFormat::RGBAFloat : Engine::TextureFormat::RGBA32, false, true);
  // One loop serves floats and bytes; samples are copied unscaled, since source and texture use
  // the same sample type.
  const auto fill = [&](auto* to, const auto* from) {
    using Sample = std::remove_cv_t<std::remove_pointer_t<decltype(to)>>;
    constexpr Sample one = std::is_same_v<Sample, float> ? Sample(1) : Sample(255);
    for (int y = 0; y < height; ++y) {
      // Texture rows go from the bottom up.
      const auto* row = from + static_cast<std::size_t>(height - 1 - y) * width * channels;
      auto* out = to + static_cast<std::size_t>(y) * width * 4;
      for (int x = 0; x < width; ++x, row += channels, out += 4) {
        out[0] = row[0];
        // A single gray sample of 128 becomes 128, 128, 128 with alpha 255; in a float picture the
        // added alpha is 1.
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
  // A name may also find nodes of other kinds, such as an Output with that id. They are dropped
  // here, so they do not keep the path search below from running.
  for (const auto& node : FindNodes(graph, name))
    if (std::dynamic_pointer_cast<KLoadTextureNode>(node)) fed.push_back(node);
  // Paths are tried only when the first search fed nothing, so a path match never adds to nodes
  // found by GUID, kind or id.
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
  // Set only after the search has succeeded, so a failed call changes no node. All the nodes found
  // share the one texture, and the static cast relies on both loops admitting Load Texture nodes
  // only.
  for (const auto& node : fed) std::static_pointer_cast<KLoadTextureNode>(node)->SetCustomTexture(texture);
  return fed;
}

}  // namespace Quorvel::Kiln::Host
