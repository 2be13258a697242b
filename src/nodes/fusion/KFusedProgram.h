#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/gpu/RenderTexture.h"

namespace Engine {
class Material;
class Shader;
}  // namespace Engine

namespace Quorvel::Kiln {

/// One program drawing a tree of per-pixel bodies (`#pixel` shaders, shaders/README.md) at once:
/// each inner body's result is stored exactly as its own target would have held it (rounded to
/// 8 or 16 bits, one channel kept for single-channel targets) before the next body reads it, so
/// the program's pixels are the bytes the separate passes would have drawn, at 8 bits and at
/// float precision alike.
class KFusedProgram {
 public:
  /// One body of the tree, listed after the stages it reads.
  struct Stage {
    std::shared_ptr<Engine::Material> material;
    int pass = 0;
    /// The format the body's own target has; the last stage's is the program's target.
    Engine::RenderTextureFormat format = Engine::RenderTextureFormat::ARGB32;
    /// For each of the body's inputs, the index of the stage that feeds it, or -1 when it is read
    /// from the material's own sampler.
    std::vector<int> inputs;
  };

  /// The program's source in the shader file format: the bodies with their names given a prefix
  /// of their stage, their keywords applied to their reads. The same tree shape, passes, keywords
  /// and formats give the same text, by which the program is cached.
  static std::string Source(const std::vector<Stage>& stages);
  /// The material drawing `stages`: the cached program of their source, with every stage's values
  /// under that stage's names.
  static Engine::Material& Prepare(const std::vector<Stage>& stages);
};

}  // namespace Quorvel::Kiln
