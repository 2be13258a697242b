/*
 * Draws the whole input onto a four-cornered shape as two textured triangles over a filled
 * background. RequireFourPoints refuses a new list of the wrong length, and Execute checks the
 * stored one again before it reads four points by index.
 */
#include "nodes/transform/KQuadTransformNode.h"

#include <array>
#include <string>

#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

namespace {

constexpr char kFourPoints[] = "The quad must have exact 4 points";

}  // namespace

void KQuadTransformNode::RequireFourPoints(const KAbstractTextureNode&,
                                           std::vector<KVector2Parameter>& points) {
  if (points.size() != 4) throw Engine::ArgumentException(kFourPoints, "value");
}

void KQuadTransformNode::Execute(KGraphContext context) {
  // Reading quad[3] below would run past the end of a shorter list.
  if (quad.size() < 4)
    throw Engine::InvalidOperationException(std::string(kFourPoints) + "; Quad Transform " +
                                            GUID().ToString() + " has " + std::to_string(quad.size()) + ".");
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  material.SetFloat(KConst::CULL, static_cast<float>(cullMode.value));

  const Engine::Vector2 q0 = quad[0].value, q1 = quad[1].value, q2 = quad[2].value, q3 = quad[3].value;
  const Engine::Vector2 bl(0, 0), tl(0, 1), tr(1, 1), br(1, 0);
  // Both orders split the quad along q0-q2; the triangle drawn last shows where they overlap.
  const std::array<Engine::Vector2, 6> corners =
      flipOrder.value ? std::array{q0, q2, q3, q0, q1, q2} : std::array{q0, q1, q2, q0, q2, q3};
  // Entry i here is the texture coordinate of entry i in corners, so both arrays must change order
  // together: with flipOrder set, q2 comes second there and tr second here.
  const std::array<Engine::Vector2, 6> uvs =
      flipOrder.value ? std::array{bl, tr, br, bl, tl, tr} : std::array{bl, tl, tr, bl, tr, br};

  // The fill has to come first, or it would paint over the triangles.
  KDrawing::FillTexture(target, backgroundColor.value);
  KDrawing::DrawDoubleTris(target, corners, uvs, material, KConst::PASS);
}

}  // namespace Quorvel::Kiln
