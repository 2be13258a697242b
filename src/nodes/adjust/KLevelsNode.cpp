/*
 * Draws a levels adjustment from five controls, each bound as an input and an output vector plus a
 * gamma worked out here once per execution. The stored controls also choose between the full pass
 * and a shorter one for luminance alone.
 */
#include "nodes/adjust/KLevelsNode.h"

#include <algorithm>
#include <cmath>

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

namespace {

/// The power that takes the control's midpoint to 0.5, as the shader's levels once worked it out
/// per pixel: the range is held away from 0 and the midpoint's place within [0.0001, 0.9999].
float Gamma(const KLevelsNode::KLevelsControl& control) {
  const Engine::Vector4 in = control.In();
  float range = in.z - in.x;
  // Equal low and high points would divide by zero below. The sign is kept, so an inverted range
  // stays inverted.
  if (std::abs(range) < 1e-6f) range = range < 0.0f ? -1e-6f : 1e-6f;
  const float m = std::clamp((in.y - in.x) / range, 0.0001f, 0.9999f);
  // Solves m^g = 0.5 for g. Low 0.2, mid 0.4 and high 0.8 give In() a midpoint of 0.44, so m =
  // 0.24 / 0.6 = 0.4 and g is about 0.756; an unchanged control has m = 0.5 and g = 1. The clamp
  // keeps m off 0 and 1, where the logarithm is infinite or zero.
  return static_cast<float>(std::log(0.5) / std::log(static_cast<double>(m)));
}

}  // namespace

void KLevelsNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  auto bind = [&material](const KLevelsControlParam& control, int in, int out) {
    material.SetVector(in, control.value.In());
    material.SetVector(out, control.value.Out());
  };
  bind(luminanceControl, KConst::IN_LUMINANCE, KConst::OUT_LUMINANCE);
  bind(redControl, KConst::IN_RED, KConst::OUT_RED);
  bind(greenControl, KConst::IN_GREEN, KConst::OUT_GREEN);
  bind(blueControl, KConst::IN_BLUE, KConst::OUT_BLUE);
  bind(alphaControl, KConst::IN_ALPHA, KConst::OUT_ALPHA);
  material.SetFloat(KConst::GAMMA_LUMINANCE, Gamma(luminanceControl.value));
  material.SetVector(KConst::GAMMA, {Gamma(redControl.value), Gamma(greenControl.value),
                                     Gamma(blueControl.value), Gamma(alphaControl.value)});
  // Compares the stored fields exactly, so a small change to any one of them in these four
  // controls selects the full pass.
  const bool channelsUnchanged = redControl.value == kUnchanged && greenControl.value == kUnchanged &&
                                 blueControl.value == kUnchanged && alphaControl.value == kUnchanged;
  DrawFullQuad(target, channelsUnchanged ? KConst::LUMINANCE_PASS : KConst::PASS);
}

}  // namespace Quorvel::Kiln
