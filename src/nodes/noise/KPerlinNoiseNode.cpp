/*
 * Draws tiling noise in one full quad, with the pass taken from the virtual ShaderPass so that
 * derived kinds reuse Execute unchanged.
 */
#include "nodes/noise/KPerlinNoiseNode.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

Engine::Matrix4x4 KPerlinNoiseNode::VariantMatrix(float variant) {
  // A NaN or infinite angle would spoil the whole matrix, so it becomes 0, the identity rotation.
  const float turns = std::isfinite(variant) ? variant : 0.0f;
  // Turns to degrees to radians: 0.25 gives 90 degrees, about 1.5708.
  const float theta = turns * 360.0f * 0.017453292f;
  return glm::mat4_cast(glm::angleAxis(theta, Engine::Vector3(0, 0, 1)));
}

void KPerlinNoiseNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  material.SetMatrix(KConst::VARIANT, VariantMatrix(variant.value));
  DrawFullQuad(target, ShaderPass());
}

}  // namespace Quorvel::Kiln
