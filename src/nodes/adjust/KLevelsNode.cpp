/*
 * Draws the levels adjustment in one full-quad pass, sending each of the five controls to the
 * shader as an input vector and an output vector.
 */
#include "nodes/adjust/KLevelsNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

void KLevelsNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  auto bind = [&material](const KLevelsControlParam& control, int in, int out) {
    // `In()` turns the midpoint fraction into an absolute level: inLow 0.2, inMid 0.5 and inHigh
    // 0.6 arrive as (0.2, 0.4, 0.6, 0).
    material.SetVector(in, control.value.In());
    material.SetVector(out, control.value.Out());
  };
  bind(luminanceControl, KConst::IN_LUMINANCE, KConst::OUT_LUMINANCE);
  bind(redControl, KConst::IN_RED, KConst::OUT_RED);
  bind(greenControl, KConst::IN_GREEN, KConst::OUT_GREEN);
  bind(blueControl, KConst::IN_BLUE, KConst::OUT_BLUE);
  bind(alphaControl, KConst::IN_ALPHA, KConst::OUT_ALPHA);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
