#pragma once

#include <memory>
#include <string_view>

namespace Engine {
class Material;
class RenderTexture;
class Shader;
}  // namespace Engine

namespace Quorvel::Kiln {

class KGraphContext;
class KSlot;

/// Shader, material and render-texture preparation for nodes.
class KGraphUtilities {
 public:
  KGraphUtilities() = delete;

  /// Leaves `targetRT` holding a render texture of the graph's target resolution in the format of
  /// the slot's data type at its precision: RGBA 0 or 11 (high), Gray 16 or 28 (high).
  /// A texture that does not match is released and handed to deferred destruction, then replaced
  /// by a new linear one that clamps. The graph's own pool makes its targets itself; this serves
  /// textures a caller keeps outside the pool.
  static void ValidateOutputTexture(const KGraphContext& context, const KSlot& slot,
                                    std::shared_ptr<Engine::RenderTexture>& targetRT);

  /// Looks `shader` up by `shaderName` when it is absent, then gives `material` a new material of
  /// that shader unless it already has one. A replaced material is not destroyed. Throws
  /// `Exception` naming the shader when no shader has that name.
  static void PrepareShaderAndMaterial(std::string_view shaderName, std::shared_ptr<Engine::Shader>& shader,
                                       std::shared_ptr<Engine::Material>& material);
};

}  // namespace Quorvel::Kiln
