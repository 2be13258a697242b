#include "nodes/patterns/KShapeNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/KStoredEnum.h"

namespace Quorvel::Kiln {

Engine::Matrix4x4 KShapeNode::UvToShapeMatrix() const {
  // The inverse of translating by (0.5, 0.5) after scaling, written out. A stored scale below the
  // setter's bound is raised to it here, so that a hand-edited zero cannot make the matrix singular.
  const float sx = ScaleRow.range.Clamp(scale.value.x), sy = ScaleRow.range.Clamp(scale.value.y);
  Engine::Matrix4x4 m(1.0f);  // column-major: m[column][row]
  m[0][0] = 1.0f / sx, m[3][0] = -0.5f / sx;
  m[1][1] = 1.0f / sy, m[3][1] = -0.5f / sy;
  return m;
}

void KShapeNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  PrepareMaterial().SetMatrix(KConst::UV_TO_SHAPE_MATRIX, UvToShapeMatrix());
  DrawFullQuad(target, static_cast<int>(RequireEnumMember(kDescriptor.title, "shape", shape.value)));
}

}  // namespace Quorvel::Kiln
