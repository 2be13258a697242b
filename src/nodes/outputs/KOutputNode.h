#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ImageCodecs.h"
#include "engine/Math.h"
#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Image file formats an output can be saved as; stored and passed as their numbers.
enum class KImageExtension : int { PNG = 0, JPG = 1, EXR = 2, TGA = 3 };

/// How `KOutputNode::SaveToImage` encodes each format. The defaults are the output's own: 8-bit PNG,
/// JPG at quality 75, uncompressed half-float EXR.
struct KImageEncoding {
  Engine::ImageConversion::PngSettings png;
  int jpgQuality = 75;
  Engine::ImageConversion::ExrSettings exr;
};

/// A result of the graph for the host: its input copied into its own texture, which the 3D
/// preview binds by usage and which can be saved as an image file.
class KOutputNode : public KShaderNode {
  KILN_NODE_KIND(KOutputNode, .title = "Output", .creationMenu = "Output/Output",
                 .icon = "Kiln/NodeIcons/Output", .documentation = "docs/nodes/Output.md",
                 .shader = "Hidden/Kiln/Output",
                 .summary =
                     "A result of the graph: its input copied into a texture the host reads, which the 3D "
                     "preview binds by usage and which can be saved as a PNG, JPG, EXR or TGA file.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

#define KILN_OUTPUT_PARAMETERS(ROW)                                                                       \
  ROW(KStringParameter, outputId, OutputId, "output",                                                     \
      .text =                                                                                             \
          "Name the host knows this output by; the kiln command saves the output as a file of this name") \
  ROW(KTextureUsageParameter, usage, Usage, KTextureUsage::None,                                          \
      .text =                                                                                             \
          "Map of the material this output is, for the 3D preview and exports: Albedo or Emission "       \
          "colour, Height, Normal, Roughness, Metallic, Ambient Occlusion or Opacity; None is none")
  KILN_PARAMETERS(KAbstractTextureNode, KILN_OUTPUT_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  /// The size of the output's texture, requested from the pool as an execution would: the graph's
  /// base resolution.
  Engine::Vector2Int GetOutputResolution(const KGraphContext& context) const;

  /// Saves the output's pooled texture as `filePathNoExt` + "." + png, jpg, exr or tga: PNG, JPG at
  /// quality 75, EXR of half floats without compression, or TGA, and returns true. An output of a
  /// Gray input is written as one gray channel; an EXR of a colour usage (`IsColorUsage`) holds
  /// linear light. A high-precision
  /// texture is read back as floats, any other as 8 bits. When the node has no texture in the pool
  /// (never run, or cleaned up) it logs "Failed to save output to file. The node has not been
  /// executed.", writes nothing and returns false. Throws `Exception` "File extension not
  /// supported" for another `ext` before any file is touched, and the file system's `Exception`
  /// when the file cannot be written, in which case an existing file keeps its old content.
  [[nodiscard]] bool SaveToImage(const KGraphContext& context, const std::filesystem::path& filePathNoExt,
                                 KImageExtension ext) const {
    return SaveToImage(context, filePathNoExt, ext, KImageEncoding{});
  }
  /// As above, encoded as `encoding` says (a 16-bit PNG of a high-precision texture keeps 16 bits
  /// of it); throws the encoder's `ArgumentException` for settings it refuses.
  [[nodiscard]] bool SaveToImage(const KGraphContext& context, const std::filesystem::path& filePathNoExt,
                                 KImageExtension ext, const KImageEncoding& encoding) const;

  /// True for the usages whose numbers are sRGB-encoded colour (Albedo, Emission), which an EXR
  /// file receives decoded to linear light; every other usage is data, written as it is.
  static bool IsColorUsage(KTextureUsage usage) {
    return usage == KTextureUsage::Albedo || usage == KTextureUsage::Emission;
  }
  /// True when the input is linked to a Gray output: the file then holds one gray channel.
  bool IsGray(const KGraphContext& context) const;

  /// An image file's content and extension ("png", "jpg", "exr" or "tga").
  struct KEncodedImage {
    std::vector<std::uint8_t> bytes;
    std::string extension;
  };
  /// The file `SaveToImage` writes, without writing it, for hosts that write several together.
  /// None, after the same note, when the node has no texture; the same exceptions for another
  /// `ext` or refused settings.
  std::optional<KEncodedImage> EncodeImage(const KGraphContext& context, KImageExtension ext,
                                           const KImageEncoding& encoding = {}) const;

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
