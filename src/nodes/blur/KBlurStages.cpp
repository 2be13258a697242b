#include "nodes/blur/KBlurStages.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "graph/KGraphContext.h"
#include "nodes/blur/KRepeatWrapScope.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

namespace {

using Engine::RenderTextureFormat;
using Engine::Vector2;
using Engine::Vector4;
using RenderTexturePtr = std::shared_ptr<Engine::RenderTexture>;
using C = KBlurStages::KConst;

const Vector2 kX(1, 0), kY(0, 1);

/// Where the Gaussian's stages cut it off, in sigmas (KilnBlur.glsl's reach).
constexpr float kReachPerSigma = 4.0f;
/// The coarse grid's spacing, in sigmas: what it leaves in the blur falls as its fourth power.
constexpr float kSpacingPerSigma = 1.0f / 3;
static_assert(KBlurStages::kGaussianTapsMaxRadius + 1 == KBlurStages::kGridMinRadius,
              "the Gaussian's radii are drawn texel by texel up to the coarse grid");
static_assert(KBlurStages::kGridMinRadius / 3.0f * kSpacingPerSigma >= 2,
              "a coarse grid is worth drawing from a spacing of 2 texels");
bool HasEightBits(RenderTextureFormat format) {
  return format == RenderTextureFormat::ARGB32 || format == RenderTextureFormat::R8;
}

/// What lies between the axes keeps more than 8 bits, so that an 8-bit blur rounds once, into its
/// target: half floats (2.4e-4 at most, 0.06 / 255; a whole-process blur at 2048 x 2048 faults in
/// half the pages) for an 8-bit target, floats for the others.
RenderTextureFormat AcrossFormat(const Engine::RenderTexture& target) {
  return HasEightBits(target.Format()) ? RenderTextureFormat::ARGBHalf : RenderTextureFormat::ARGBFloat;
}

}  // namespace

/// One blur's draws: the node's material for the first, the stage material for the others.
class KBlurStages::Run {
 public:
  Run(const KGraphContext& context, const RenderTexturePtr& target, Engine::Material& node, int radius,
      Engine::Material& stage)
      : context(context),
        target(target),
        node(node),
        stage(stage),
        radius(radius),
        input(node.GetTexture(C::MAIN_TEX)) {}

  const KGraphContext& context;
  const RenderTexturePtr& target;
  Engine::Material& node;
  Engine::Material& stage;
  const int radius;
  const std::shared_ptr<Engine::Texture> input;

  RenderTexturePtr Scratch(int index, int width, int height, RenderTextureFormat format) const {
    return context.RequestScratchRT(index, width, height, format);
  }

  /// The node's pass `radius` into `into`.
  void First(const RenderTexturePtr& into, Vector4 kernel,
             const std::shared_ptr<Engine::Texture>& blocks = nullptr) {
    node.SetVector(C::BLUR_KERNEL, kernel);
    node.SetTexture(C::BLUR_BLOCKS, blocks);
    KDrawing::DrawFullQuad(into, node, radius);
  }

  /// A stage pass reading `source`: the node's input (gray as the node says) or an intermediate.
  void Stage(int pass, const std::shared_ptr<Engine::Texture>& source, const RenderTexturePtr& into,
             Vector2 axis, Vector4 kernel, const std::shared_ptr<Engine::Texture>& blocks = nullptr) {
    stage.SetTexture(C::MAIN_TEX, source);
    stage.SetFloat(C::RRR, source == input ? node.GetFloat(C::RRR) : 0.0f);
    stage.SetVector(C::BLUR_AXIS, Vector4(axis, 0, 0));
    stage.SetVector(C::BLUR_KERNEL, kernel);
    stage.SetTexture(C::BLUR_BLOCKS, blocks);
    KDrawing::DrawFullQuad(into, stage, pass);
  }
};

Engine::Material& KBlurStages::StageMaterial() {
  if (!Engine::Object::IsAlive(shader_)) shader_ = Engine::Shader::Find(KConst::SHADER);
  if (!shader_) throw Engine::Exception("Shader \"" + std::string(KConst::SHADER) + "\" was not found.");
  if (!Engine::Object::IsAlive(stageMaterial_) || stageMaterial_->Shader() != shader_)
    stageMaterial_ = std::make_shared<Engine::Material>(shader_);
  return *stageMaterial_;
}

int KBlurStages::BoxBlockSize(int size, int radius) {
  // Fetches per texel: the pairs of both partial ends, and the pairs of whole blocks between.
  const int width = 2 * radius + 1;
  int best = 0, bestCost = width;
  for (int block = 2; block <= 32 && 2 * block <= width; ++block) {
    if (size % block != 0) continue;
    const int cost = 2 * (block / 2) + (width / block + 2) / 2;
    if (cost < bestCost) best = block, bestCost = cost;
  }
  return best != 0 && 4 * bestCost < 3 * (radius + 1) ? best : 0;
}

void KBlurStages::Draw(const KGraphContext& context, const RenderTexturePtr& target,
                       Engine::Material& material, int radius) {
  const int r = std::clamp(radius, 0, kMaxRadius);
  const auto input = material.GetTexture(KConst::MAIN_TEX);
  KRepeatWrapScope wrap(input);
  if (r <= kOneStageMaxRadius) {
    KDrawing::DrawFullQuad(target, material, r);
    return;
  }
  const bool gaussian = kernel_ == KKernel::Gaussian;
  Run run(context, target, material, r, StageMaterial());
  const int w = target->Width(), h = target->Height();
  const float fr = static_cast<float>(r);

  if (gaussian && r >= kGridMinRadius) {
    const float sigma = fr / 3;
    const int cw =
        std::max(1, static_cast<int>(std::ceil(static_cast<float>(w) / (sigma * kSpacingPerSigma))));
    const int ch =
        std::max(1, static_cast<int>(std::ceil(static_cast<float>(h) / (sigma * kSpacingPerSigma))));
    auto axisSigma = [&](int size, int coarse) {
      const float s = static_cast<float>(size) / static_cast<float>(coarse);
      return std::sqrt(sigma * sigma - s * s / 3);
    };
    const float sx = axisSigma(w, cw), sy = axisSigma(h, ch);
    auto coarseAcross = run.Scratch(1, cw, h, AcrossFormat(*target));
    auto coarse = run.Scratch(2, cw, ch, AcrossFormat(*target));
    run.First(coarseAcross, Vector4(sx, kReachPerSigma * sx, 0, fr));
    run.Stage(KConst::PASS_AXIS, coarseAcross, coarse, kY, Vector4(sy, kReachPerSigma * sy, 0, fr));
    run.Stage(KConst::PASS_BSPLINE, coarse, target, kX, Vector4(0, 0, 0, fr));
    return;
  }
  // Along x into a float texture of the target's size, then along y into the target.
  auto across = run.Scratch(0, w, h, AcrossFormat(*target));
  if (r <= (gaussian ? kGaussianTapsMaxRadius : kTapsMaxRadius)) {
    run.First(across, Vector4(0, 0, 0, fr));
    const bool to8Bits = gaussian && HasEightBits(target->Format());
    if (to8Bits) run.stage.EnableKeyword(KConst::TO_8_BITS);
    run.Stage((gaussian ? KConst::PASS_GAUSSIAN_TAPS : KConst::PASS_BOX_TAPS) + r - 2, across, target, kY,
              Vector4(0, 0, 0, fr));
    if (to8Bits) run.stage.DisableKeyword(KConst::TO_8_BITS);
    return;
  }
  if (const int block = BoxBlockSize(w, r)) {
    auto means = run.Scratch(1, w / block, h, RenderTextureFormat::ARGBFloat);
    run.Stage(KConst::PASS_BLOCK_MEANS, run.input, means, kX, Vector4(0, 0, static_cast<float>(block), fr));
    run.First(across, Vector4(0, 0, static_cast<float>(block), fr), means);
  } else {
    run.First(across, Vector4(0, 0, 1, fr), run.input);
  }
  if (const int block = BoxBlockSize(h, r)) {
    auto means = run.Scratch(2, w, h / block, RenderTextureFormat::ARGBFloat);
    const Vector4 kernel(0, 0, static_cast<float>(block), fr);
    run.Stage(KConst::PASS_BLOCK_MEANS, across, means, kY, kernel);
    run.Stage(KConst::PASS_BOX_WITH_BLOCKS, across, target, kY, kernel, means);
  } else {
    run.Stage(KConst::PASS_BOX_WITH_BLOCKS, across, target, kY, Vector4(0, 0, 1, fr), across);
  }
}

}  // namespace Quorvel::Kiln
