/*
 * Draws the brick pattern in one pass, after the tiling has been put into the material as a
 * matrix.
 */
#include "nodes/patterns/KBrickNode.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

Engine::Matrix4x4 KBrickNode::UvToCellMatrix() const {
  const float t = static_cast<float>(tiling.value);
  // Tiling 2 maps UV (1, 1) to cell (2, 4), so on a square image a cell is twice as wide as high.
  return glm::scale(Engine::Matrix4x4(1.0f), Engine::Vector3(t, 2 * t, t));
}

void KBrickNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  PrepareMaterial().SetMatrix(KConst::UV_TO_CELL_MATRIX, UvToCellMatrix());
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
