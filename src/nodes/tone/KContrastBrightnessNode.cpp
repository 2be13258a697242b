/*
 * Turns the stored contrast and brightness into a slope and a shift for the shader, then draws the
 * input through it in one pass.
 */
#include "nodes/tone/KContrastBrightnessNode.h"

#include <algorithm>
#include <cmath>

#include "engine/gpu/Material.h"
#include "engine/gpu/Shader.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

namespace {

// NaN needs its own test because std::clamp would return it; 0 means no change.
float Clamped(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f); }

}  // namespace

void KContrastBrightnessNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  static const int brightnessShift = Engine::Shader::PropertyToID("_BrightnessShift");
  static const int contrastSlope = Engine::Shader::PropertyToID("_ContrastSlope");
  material.SetFloat(brightnessShift, Clamped(brightness.value) * 0.5f);
  // The angle stops just short of pi / 2, whose tangent would overflow.
  const float angle = std::min((Clamped(contrast.value) + 1.0f) * 0.78539816f, 1.5707f);
  // Contrast -1 gives slope 0, 0 gives about 1, and 0.5 gives about 2.41.
  material.SetFloat(contrastSlope, static_cast<float>(std::tan(static_cast<double>(angle))));
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
