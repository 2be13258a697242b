#include "nodes/blur/KBlurStages.h"

#include <algorithm>
#include <cmath>

#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "graph/KGraphContext.h"
#include "nodes/blur/KRepeatWrapScope.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

namespace {

using Engine::RenderTexture;
using Engine::RenderTextureFormat;
using Engine::Vector2;
using Engine::Vector4;
using RenderTexturePtr = std::shared_ptr<RenderTexture>;

// The stages of KilnBlur.glsl.
enum Stage : int { kBoth = 0, kAxis = 1, kBSpline = 2, kBlockMeans = 3, kBoxWithBlocks = 4 };

const Vector2 kX(1, 0), kY(0, 1);

/// The coarse grid keeps sigma_a = sqrt(sigma^2 - s^2 / 3) at 1.6 s or more (s the grid spacing),
/// so s <= sigma / sqrt(1.6^2 + 1 / 3); below a spacing of 2 the Gaussian is summed directly.
constexpr float kSpacingPerSigma = 0.5956f;
/// Where the resampling stages cut the Gaussian off, in sigmas.
constexpr float kReachPerSigma = 3.5f;

/// Sets the stages' properties, draws, and gives the material back its input when done.
class StageDrawer {
 public:
  StageDrawer(Engine::Material& material, int pass)
      : material_(material),
        pass_(pass),
        input_(material.GetTexture(KBlurStages::KConst::MAIN_TEX)),
        gray_(material.GetFloat(KBlurStages::KConst::RRR)) {}
  ~StageDrawer() {
    material_.SetTexture(KBlurStages::KConst::MAIN_TEX, input_);
    material_.SetFloat(KBlurStages::KConst::RRR, gray_);
    material_.SetTexture(KBlurStages::KConst::BLUR_BLOCKS, nullptr);
  }
  StageDrawer(const StageDrawer&) = delete;
  StageDrawer& operator=(const StageDrawer&) = delete;

  const std::shared_ptr<Engine::Texture>& Input() const { return input_; }

  /// Reads the next stages from `source`, an intermediate that is already in colour.
  void ReadFrom(const RenderTexturePtr& source) {
    material_.SetTexture(KBlurStages::KConst::MAIN_TEX, source);
    material_.SetFloat(KBlurStages::KConst::RRR, 0.0f);
  }

  void Draw(const RenderTexturePtr& into, Stage stage, Vector2 axis = kX, Vector4 kernel = Vector4(0),
            const RenderTexturePtr& blocks = nullptr) {
    material_.SetInt(KBlurStages::KConst::BLUR_STAGE, stage);
    material_.SetVector(KBlurStages::KConst::BLUR_AXIS, Vector4(axis, 0, 0));
    material_.SetVector(KBlurStages::KConst::BLUR_KERNEL, kernel);
    material_.SetTexture(KBlurStages::KConst::BLUR_BLOCKS, blocks);
    KDrawing::DrawFullQuad(into, material_, pass_);
  }

 private:
  Engine::Material& material_;
  int pass_;
  std::shared_ptr<Engine::Texture> input_;
  float gray_;
};

void DrawGaussian(const KGraphContext& context, const RenderTexturePtr& target, StageDrawer& stages,
                  int radius) {
  const int w = target->Width(), h = target->Height();
  const float sigma = static_cast<float>(radius) / 3;
  const float spacing = sigma * kSpacingPerSigma;
  if (spacing < 2) {
    auto across = context.RequestScratchRT(0, w, h, target->Format());
    const Vector4 kernel(sigma, static_cast<float>(radius), 0, 0);
    stages.Draw(across, kAxis, kX, kernel);
    stages.ReadFrom(across);
    stages.Draw(target, kAxis, kY, kernel);
    return;
  }
  // The coarse grid in float: its texels are sums the reconstruction weighs again.
  const int cw = std::max(1, static_cast<int>(std::ceil(w / spacing)));
  const int ch = std::max(1, static_cast<int>(std::ceil(h / spacing)));
  auto axisSigma = [&](int size, int coarse) {
    const float s = static_cast<float>(size) / static_cast<float>(coarse);
    return std::sqrt(sigma * sigma - s * s / 3);
  };
  const float sx = axisSigma(w, cw), sy = axisSigma(h, ch);
  auto across = context.RequestScratchRT(0, cw, h, RenderTextureFormat::ARGBFloat);
  auto coarse = context.RequestScratchRT(1, cw, ch, RenderTextureFormat::ARGBFloat);
  stages.Draw(across, kAxis, kX, Vector4(sx, kReachPerSigma * sx, 0, 0));
  stages.ReadFrom(across);
  stages.Draw(coarse, kAxis, kY, Vector4(sy, kReachPerSigma * sy, 0, 0));
  stages.ReadFrom(coarse);
  stages.Draw(target, kBSpline);
}

/// One axis of a box: directly, or through the means of blocks in scratch texture `blockIndex`.
void DrawBoxAxis(const KGraphContext& context, const RenderTexturePtr& into, StageDrawer& stages, int radius,
                 Vector2 axis, int size, int blockIndex) {
  const int block = KBlurStages::BoxBlockSize(size, radius);
  if (block == 0) {
    stages.Draw(into, kAxis, axis, Vector4(0, static_cast<float>(radius), 0, 0));
    return;
  }
  const int count = size / block;
  auto blocks = context.RequestScratchRT(blockIndex, axis == kX ? count : into->Width(),
                                         axis == kX ? into->Height() : count, RenderTextureFormat::ARGBFloat);
  const Vector4 kernel(0, 0, static_cast<float>(block), 0);
  stages.Draw(blocks, kBlockMeans, axis, kernel);
  stages.Draw(into, kBoxWithBlocks, axis, kernel, blocks);
}

void DrawBox(const KGraphContext& context, const RenderTexturePtr& target, StageDrawer& stages, int radius) {
  auto across = context.RequestScratchRT(0, target->Width(), target->Height(), target->Format());
  DrawBoxAxis(context, across, stages, radius, kX, target->Width(), 1);
  stages.ReadFrom(across);
  DrawBoxAxis(context, target, stages, radius, kY, target->Height(), 2);
}

}  // namespace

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

void KBlurStages::Draw(const KGraphContext& context, const std::shared_ptr<RenderTexture>& target,
                       Engine::Material& material, int radius, KKernel kernel) {
  const int r = std::clamp(radius, 0, kMaxRadius);
  StageDrawer stages(material, r);
  KRepeatWrapScope wrap(stages.Input());
  if (r <= kOneStageMaxRadius)
    stages.Draw(target, kBoth);
  else if (kernel == KKernel::Gaussian)
    DrawGaussian(context, target, stages, r);
  else
    DrawBox(context, target, stages, r);
}

}  // namespace Quorvel::Kiln
