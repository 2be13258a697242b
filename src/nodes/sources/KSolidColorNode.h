#pragma once

#include <memory>
#include <string_view>

#include "engine/gpu/Shader.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KParameters.h"

namespace Engine {
class Material;
}  // namespace Engine

namespace Quorvel::Kiln {

/// Fills its output with one stored colour.
class KSolidColorNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KSolidColorNode)

 public:
  struct KConst {
    static constexpr std::string_view SHADER_NAME = "Hidden/Kiln/SolidColor";
    static inline const int COLOR = Engine::Shader::PropertyToID("_Color");
    static constexpr int PASS = 0;
  };

  const std::shared_ptr<KSlot> outputSlot =
      AddSlot("Output Color", KSlotType::Output, KSlotDataType::RGBA, 0);

  KColorParameter& Color() { return color; }
  const KColorParameter& Color() const { return color; }
  /// Replaces the parameter.
  void SetColor(const KColorParameter& value) { color = value; }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }
  /// The material the node draws with: absent until its first execution, then kept.
  const std::shared_ptr<Engine::Material>& GetMaterial() const { return material; }

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    v("color", color);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  KColorParameter color{Engine::Color::White()};
  std::shared_ptr<Engine::Shader> shader;
  std::shared_ptr<Engine::Material> material;
};

}  // namespace Quorvel::Kiln
