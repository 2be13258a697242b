#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KResourcePath.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Draws its input into an updatable render-texture asset of the packaged resources, where
/// everything that samples the asset sees it, and copies the asset into its own output. Without
/// such an asset the output is black and the input is not pulled.
class KOutputToRTNode : public KShaderNode {
  KILN_NODE_KIND(KOutputToRTNode, .title = "Output To RT", .creationMenu = "Output/Output To RT",
                 .icon = "Kiln/NodeIcons/OutputToRT", .documentation = "docs/nodes/OutputToRT.md",
                 .shader = "Hidden/Kiln/OutputToRT",
                 .summary =
                     "Draws its input into an updatable render-texture asset of the packaged resources, "
                     "where everything that samples the asset sees it, and copies the asset into its output. "
                     "Without such an asset the output is black.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view RESOURCES_FOLDER = KResourcePath::RESOURCES_FOLDER;
    static constexpr std::string_view SHADER = kDescriptor.shader;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Texture", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

#define KILN_OUTPUT_TO_RT_PARAMETERS(ROW)       \
  ROW(KStringParameter, filePath, FilePath, {}, \
      .text = "Render-texture asset drawn into, as \"Resources/\" and its resource path")
  KILN_PARAMETERS(KAbstractTextureNode, KILN_OUTPUT_TO_RT_PARAMETERS)

  /// Stores a path the user chose in its resource form, as `KLoadTextureNode::SetPath` does.
  void SetPath(std::string_view path);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
