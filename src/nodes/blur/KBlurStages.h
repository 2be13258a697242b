#pragma once

#include <memory>

#include "engine/gpu/Shader.h"

namespace Engine {
class Material;
class RenderTexture;
}  // namespace Engine

namespace Quorvel::Kiln {

class KGraphContext;

/// Draws one pass of a blur shader ("Hidden/Kiln/Blur" or "Hidden/Kiln/GaussianBlur"): pass r
/// blurs the material's "_MainTex" (gray when its "_RRR" is 1) with radius r into the target,
/// wrapping around the image edges. Radii up to `kOneStageMaxRadius` take one draw. Larger ones
/// take a few draws through scratch textures of the graph's pool: the Gaussian (sigma r / 3)
/// along each axis directly, or from radius 10 on a coarser grid with a B-spline back to full
/// resolution; the box along each axis directly, or through block means when a block size divides
/// the image. The material's "_MainTex" and "_RRR" are as they were afterwards.
class KBlurStages {
 public:
  enum class KKernel { Box, Gaussian };

  /// The properties the blur shaders read.
  struct KConst {
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static inline const int RRR = Engine::Shader::PropertyToID("_RRR");
    static inline const int BLUR_STAGE = Engine::Shader::PropertyToID("_BlurStage");
    static inline const int BLUR_AXIS = Engine::Shader::PropertyToID("_BlurAxis");
    static inline const int BLUR_KERNEL = Engine::Shader::PropertyToID("_BlurKernel");
    static inline const int BLUR_BLOCKS = Engine::Shader::PropertyToID("_BlurBlocks");
  };
  /// The passes of a blur shader: radius 0 to 100.
  static constexpr int kMaxRadius = 100;
  /// The largest radius drawn in one stage, both axes at once (KILN_BLUR_2D_MAX_RADIUS of
  /// KilnBlur.glsl).
  static constexpr int kOneStageMaxRadius = 2;

  /// Draws pass `radius` (taken into 0..100) of `material` into `target`.
  static void Draw(const KGraphContext& context, const std::shared_ptr<Engine::RenderTexture>& target,
                   Engine::Material& material, int radius, KKernel kernel);
  /// The block size a box of `radius` is summed through along an axis of `size` texels, or 0 to sum
  /// it directly: the divisor of `size` from 2 to 32 that needs the fewest fetches, when it needs
  /// clearly fewer than the direct sum.
  static int BoxBlockSize(int size, int radius);
};

}  // namespace Quorvel::Kiln
