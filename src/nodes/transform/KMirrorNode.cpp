/*
 * Translates the node's switches into shader keywords and its two offsets into float properties,
 * then draws one quad. X and Y are set independently, so both mirrors can apply in one pass.
 */
#include "nodes/transform/KMirrorNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"

namespace Quorvel::Kiln {

namespace {

// Handles both states because a keyword left enabled on the material by an earlier run would
// otherwise stay on after its switch is turned off.
void SetKeyword(Engine::Material& material, std::string_view keyword, bool enabled) {
  if (enabled)
    material.EnableKeyword(keyword);
  else
    material.DisableKeyword(keyword);
}

}  // namespace

void KMirrorNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  SetKeyword(material, KConst::MIRROR_X, mirrorX.value);
  material.SetFloat(KConst::OFFSET_X, offsetX.value);
  SetKeyword(material, KConst::FLIP_X, flipX.value);
  SetKeyword(material, KConst::MIRROR_Y, mirrorY.value);
  material.SetFloat(KConst::OFFSET_Y, offsetY.value);
  SetKeyword(material, KConst::FLIP_Y, flipY.value);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
