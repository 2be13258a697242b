#include "nodes/transform/KSkewNode.h"

#include <algorithm>
#include <cmath>

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/transform/KTransformMatrices.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

Engine::Matrix4x4 KSkewNode::GetSkewMatrix() const {
  // The float nearest a quarter turn lies past it, where the tangent changes sign; the largest
  // amount below 1 keeps the sign and gives a shear of about 2e7.
  const float limit = std::nextafter(1.0f, 0.0f);
  const float amount = std::isnan(skewAmount.value) ? 0.0f : std::clamp(skewAmount.value, -limit, limit);
  const float k = std::tan(amount * 3.1415927f * 0.5f);
  Engine::Matrix4x4 shear(1.0f);
  // glm indexes [column][row].
  if (static_cast<int>(skewAxis.value) >= static_cast<int>(KAxis::Vertical))
    shear[0][1] = k;
  else
    shear[1][0] = k;
  return CenteredToUv() * shear;
}

void KSkewNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  material.SetMatrix(KConst::SKEW_MATRIX, GetSkewMatrix());
  KDrawing::DrawQuad(target, KDrawing::fullRectUvPoints, KConst::UVS, material, KConst::PASS);
}

}  // namespace Quorvel::Kiln
