#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Engine {
class Texture;
}

namespace Quorvel::Kiln {

/// An image the graph takes from whoever runs it (`--input ID=FILE`, an instancing graph): the
/// texture fed to it, stretched over the output, or its colour while nothing is fed.
class KGraphInputNode : public KShaderNode {
  KILN_NODE_KIND(KGraphInputNode, .title = "Graph Input", .creationMenu = "Graph/Graph Input",
                 .icon = "Kiln/NodeIcons/GraphInput", .documentation = "docs/nodes/GraphInput.md",
                 .shader = "Hidden/Kiln/SolidColor",
                 .summary =
                     "An image the graph takes from whoever runs it, by id: the texture fed to it, stretched "
                     "over its output, or its colour while nothing is fed.")

 public:
  /// What the input carries, and so its output slot.
#define KILN_GRAPH_INPUT_DATA_TYPE_MEMBERS(M) M(RGBA), M(Gray)
  KILN_NESTED_ENUM(KDataType, KILN_GRAPH_INPUT_DATA_TYPE_MEMBERS)
  using KDataTypeParameter = KGenericParameter<KDataType>;

  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 0);

 private:
  static void SyncSlot(const KAbstractTextureNode& node, KDataTypeParameter& value);

 public:
#define KILN_GRAPH_INPUT_PARAMETERS(ROW)                                                                   \
  ROW(KStringParameter, inputId, InputId, std::optional<std::string>("input"),                             \
      .text = "The name the input is fed by: render --input ID=FILE, an instance's input slot")            \
  ROW(KDataTypeParameter, dataType, DataType, KDataType::RGBA,                                             \
      .text = "RGBA, or Gray for one channel (a fed picture's red)", .adjust = &KGraphInputNode::SyncSlot) \
  ROW(KColorParameter, color, Color, Engine::Color::Black(),                                               \
      .text = "What the output holds while nothing is fed", .uniform = "_Color",                           \
      .example = Engine::Color(0.5f, 0.5f, 0.5f, 1.0f))
  KILN_PARAMETERS(KShaderNode, KILN_GRAPH_INPUT_PARAMETERS)

  /// The texture the input is fed, or null for its colour. Never stored, never destroyed by the node.
  const std::shared_ptr<Engine::Texture>& Feed() const { return feed; }
  void SetFeed(std::shared_ptr<Engine::Texture> value) { feed = std::move(value); }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }
  void OnAfterDeserialize() override;
  void Validate() override;

 protected:
  void Execute(KGraphContext context) override;

 private:
  std::shared_ptr<Engine::Texture> feed;
};

}  // namespace Quorvel::Kiln
