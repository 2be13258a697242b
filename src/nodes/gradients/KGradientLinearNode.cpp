/*
 * Draws a linear gradient whose rotation and scale reach the shader as one matrix, set before the
 * quad is drawn.
 */
#include "nodes/gradients/KGradientLinearNode.h"

#include <cmath>

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

// Turns about (0, 0), without translation: at 90 degrees and scale 2, (u, v) maps to (2v, -2u).
Engine::Matrix4x4 KGradientLinearNode::UvToGradientMatrix() const {
  const float theta = static_cast<float>(rotation.value) * Engine::Mathf::Deg2Rad;
  const float s = static_cast<float>(scale.value);
  const float c = std::cos(theta), n = std::sin(theta);
  // glm is column-major: m[column][row].
  Engine::Matrix4x4 m(1.0f);
  m[0][0] = s * c, m[1][0] = s * n;
  m[0][1] = -s * n, m[1][1] = s * c;
  return m;
}

void KGradientLinearNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  PrepareMaterial().SetMatrix(KConst::UV_TO_GRADIENT_MATRIX, UvToGradientMatrix());
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
