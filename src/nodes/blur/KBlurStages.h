#pragma once

#include <memory>
#include <string_view>

#include "engine/gpu/Shader.h"

namespace Engine {
class Material;
class RenderTexture;
}  // namespace Engine

namespace Quorvel::Kiln {

class KGraphContext;

/// How a blur node draws pass r of its shader ("Hidden/Kiln/Blur" or "Hidden/Kiln/GaussianBlur"):
/// the blur of radius r of the material's "_MainTex" (gray when its "_RRR" is 1) into the target,
/// wrapping around the image edges. Radii up to `kOneStageMaxRadius` take that one draw. Larger
/// ones take a few draws through (half) float scratch textures of the graph's pool, the first with the
/// node's material and the others with a stage material of its own ("Hidden/Kiln/BlurStage"), one
/// axis after the other at full resolution: the box up to `kTapsMaxRadius` and the Gaussian (sigma
/// r / 3, out to 4 sigma) up to `kGaussianTapsMaxRadius` texel by texel; beyond, the Gaussian texel
/// by texel on a grid of spacing sigma / 3 with a B-spline back to full resolution, and the box
/// directly or through block means when a block size divides the image. The node's
/// material keeps its input.
class KBlurStages {
 public:
  enum class KKernel { Box, Gaussian };

  /// The properties the blur shaders read.
  struct KConst {
    static constexpr std::string_view SHADER = "Hidden/Kiln/BlurStage";
    static inline const int MAIN_TEX = Engine::Shader::PropertyToID("_MainTex");
    static inline const int RRR = Engine::Shader::PropertyToID("_RRR");
    static inline const int BLUR_AXIS = Engine::Shader::PropertyToID("_BlurAxis");
    static inline const int BLUR_KERNEL = Engine::Shader::PropertyToID("_BlurKernel");
    static inline const int BLUR_BLOCKS = Engine::Shader::PropertyToID("_BlurBlocks");
    /// The keyword of the stage shader for a target of 8 bits a channel, which the Gaussian's last
    /// axis needs summed less far out.
    static constexpr std::string_view TO_8_BITS = "TO_8_BITS";
    /// The passes of the stage shader, in the order BlurStage.glsl declares them. The shaders
    /// spell these numbers and the radii below out again in GLSL; BlurTest keeps the two alike.
    static constexpr int PASS_AXIS = 0;
    static constexpr int PASS_BSPLINE = 1;
    static constexpr int PASS_BLOCK_MEANS = 2;
    static constexpr int PASS_BOX_WITH_BLOCKS = 3;
    /// Passes PASS_BOX_TAPS + r - 2 and PASS_GAUSSIAN_TAPS + r - 2: the blur of radius r along y
    /// texel by texel, r from 2 to `kTapsMaxRadius` and to `kGaussianTapsMaxRadius`.
    static constexpr int PASS_BOX_TAPS = 4;
    static constexpr int PASS_GAUSSIAN_TAPS = 9;
  };
  /// The passes of a blur shader: radius 0 to 100.
  static constexpr int kMaxRadius = 100;
  /// Radii up to this are summed texel by texel, with offsets and weights the shader compiler
  /// works out: both axes in one stage up to `kOneStageMaxRadius`, one axis after the other beyond
  /// (KILN_BLUR_TAPS_MAX_RADIUS of KilnBlur.glsl).
  static constexpr int kTapsMaxRadius = 6;
  /// The same for the Gaussian (KILN_BLUR_GAUSSIAN_TAPS_MAX_RADIUS): one fetch of a texel costs a
  /// CPU driver less than a bilinear fetch of a pair, so full resolution texel by texel is the
  /// cheapest exact way up to where a coarse grid takes over.
  static constexpr int kGaussianTapsMaxRadius = 23;
  static constexpr int kOneStageMaxRadius = 1;
  /// Gaussians from this radius are drawn on a coarser grid, of spacing 2 texels or more.
  static constexpr int kGridMinRadius = 24;

  explicit KBlurStages(KKernel kernel) : kernel_(kernel) {}

  /// Draws pass `radius` (taken into 0..100) of `material` into `target`.
  void Draw(const KGraphContext& context, const std::shared_ptr<Engine::RenderTexture>& target,
            Engine::Material& material, int radius);

  /// The block size a box of `radius` is summed through along an axis of `size` texels, or 0 to sum
  /// it directly: the divisor of `size` from 2 to 32 that needs the fewest fetches, when it needs
  /// clearly fewer than the direct sum.
  static int BoxBlockSize(int size, int radius);

 private:
  class Run;
  Engine::Material& StageMaterial();

  KKernel kernel_;
  std::shared_ptr<Engine::Shader> shader_;
  std::shared_ptr<Engine::Material> stageMaterial_;
};

}  // namespace Quorvel::Kiln
