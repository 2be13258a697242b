#pragma once

#include <memory>
#include <string_view>

#include "engine/gpu/Shader.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KParameters.h"
#include "nodes/KResourcePath.h"

namespace Engine {
class Material;
}  // namespace Engine

namespace Quorvel::Kiln {

/// Draws its input into an updatable render-texture asset of the packaged resources, where
/// everything that samples the asset sees it, and copies the asset into its own output. Without
/// such an asset the output is black and the input is not pulled.
class KOutputToRTNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KOutputToRTNode)

 public:
  struct KConst {
    static constexpr std::string_view RESOURCES_FOLDER = KResourcePath::RESOURCES_FOLDER;
    static constexpr std::string_view SHADER = "Hidden/Kiln/OutputToRT";
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static constexpr std::string_view RRR = "RRR";
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Texture", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  /// The stored path of the asset, "Resources/" followed by its resource path.
  KStringParameter& FilePath() { return filePath; }
  const KStringParameter& FilePath() const { return filePath; }
  /// Stores a path the user chose in its resource form, as `KLoadTextureNode::SetPath` does.
  void SetPath(std::string_view path);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }
  /// The material the node draws with: absent until its first execution, then kept.
  const std::shared_ptr<Engine::Material>& GetMaterial() const { return material; }

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    v("filePath", filePath);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KStringParameter filePath;
  std::shared_ptr<Engine::Shader> shader;
  std::shared_ptr<Engine::Material> material;
};

}  // namespace Quorvel::Kiln
