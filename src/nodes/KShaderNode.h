#pragma once

#include <memory>
#include <string_view>

#include "engine/gpu/Shader.h"
#include "graph/KAbstractTextureNode.h"

namespace Engine {
class Material;
class RenderTexture;
}  // namespace Engine

namespace Quorvel::Kiln {

/// Base of the node kinds that draw with one hidden shader, the one their descriptor names. It
/// holds the shader and the material, prepares them and draws the full quad.
class KShaderNode : public KAbstractTextureNode {
 public:
  /// The constants of a kind whose one flagged input is "_MainTex": a kind's `KConst` derives
  /// from it and adds `SHADER` and its own properties.
  struct KMainInputConst {
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static constexpr std::string_view RRR = "RRR";
    static constexpr int PASS = 0;
  };

  /// The material the node draws with: absent until its first execution, then kept.
  const std::shared_ptr<Engine::Material>& GetMaterial() const { return material; }

  /// True when the kind's shader states a per-pixel body (`#pixel`) and the node has one output:
  /// its one full-quad draw may then be joined with its reader's in a run for results. A muted node
  /// draws nothing to join.
  bool DrawsPerPixel() const override;

 protected:
  /// The common preparation: the shader is looked up while absent, a new material is made when
  /// the node has none or its material's shader is not the node's shader, and the parameter rows
  /// are bound to it. Throws
  /// `Exception` naming the shader when no shader has that name.
  Engine::Material& PrepareMaterial();
  /// The preparation of kinds that make their material once: the shader is looked up while
  /// absent and the material made while absent, never re-made when the shader changes; the rows
  /// are bound as by `PrepareMaterial`.
  Engine::Material& PrepareMaterialOnce();

  /// Draws the full quad into `target` with the material's `pass`, leaving no target active; in a
  /// run for results that joins per-pixel draws, the draw may wait for its reader's.
  void DrawFullQuad(const std::shared_ptr<Engine::RenderTexture>& target, int pass) const;

 private:
  std::shared_ptr<Engine::Shader> shader;
  std::shared_ptr<Engine::Material> material;
};

}  // namespace Quorvel::Kiln
