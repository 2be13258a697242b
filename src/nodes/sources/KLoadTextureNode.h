#pragma once

#include <memory>
#include <string_view>

#include "engine/ImageCodecs.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KParameters.h"
#include "nodes/KResourcePath.h"

namespace Quorvel::Kiln {

/// Copies a texture into its output, stretched over it: the texture the host supplies, else the
/// image a stored resource path names, else black.
class KLoadTextureNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KLoadTextureNode, .title = "Load Texture", .creationMenu = "Basic/Load Texture",
                 .icon = "Kiln/NodeIcons/LoadTexture", .documentation = "docs/nodes/LoadTexture.md",
                 .shader = "",
                 .summary =
                     "Copies a texture into its output, stretched over it: a texture the host supplies, else "
                     "the image a stored resource path names, else black.")

 public:
  struct KConst {
    static constexpr std::string_view RESOURCES_FOLDER = KResourcePath::RESOURCES_FOLDER;
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Texture", KSlotType::Output, KSlotDataType::RGBA, 0);

#define KILN_LOAD_TEXTURE_PARAMETERS(ROW)                                                                 \
  ROW(KStringParameter, filePath, FilePath, {},                                                           \
      .text =                                                                                             \
          "Image to load, as \"Resources/\" and its resource path without extension; a texture the host " \
          "supplies comes first")
  KILN_PARAMETERS(KAbstractTextureNode, KILN_LOAD_TEXTURE_PARAMETERS)

  /// Stores a path the user chose in its resource form: from the last "Resources/" on, without
  /// the file's extension; a path without "Resources/" is stored unchanged.
  void SetPath(std::string_view path);

  /// A texture the host supplies at run time; never stored, never destroyed by the node.
  const std::shared_ptr<Engine::Texture>& CustomTexture() const { return customTexture; }
  void SetCustomTexture(std::shared_ptr<Engine::Texture> value) { customTexture = std::move(value); }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;

 private:
  /// The texture to copy: the custom texture, else the resource the stored path names, read at
  /// no more than `depth`; null when neither gives one.
  std::shared_ptr<Engine::Texture> SourceTexture(Engine::PixelDepth depth) const;

  std::shared_ptr<Engine::Texture> customTexture;
};

}  // namespace Quorvel::Kiln
