#pragma once

#include <memory>
#include <string_view>

#include "engine/gpu/Shader.h"
#include "graph/KAbstractTextureNode.h"

namespace Engine {
class Material;
}  // namespace Engine

namespace Quorvel::Kiln {

/// Inverts the colour of every pixel of its input.
class KInvertNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KInvertNode)

 public:
  struct KConst {
    static constexpr std::string_view SHADER = "Hidden/Kiln/Invert";
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static constexpr std::string_view RRR = "RRR";
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }
  /// The material the node draws with: absent until its first execution, then kept.
  const std::shared_ptr<Engine::Material>& GetMaterial() const { return material; }

 protected:
  void Execute(KGraphContext context) override;

 private:
  std::shared_ptr<Engine::Shader> shader;
  std::shared_ptr<Engine::Material> material;
};

}  // namespace Quorvel::Kiln
