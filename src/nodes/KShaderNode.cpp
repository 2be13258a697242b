/*
 * Keeps a shader node's shader and material from one execution to the next and draws with them. An
 * execution calls one of the two prepare methods before DrawFullQuad, which dereferences the
 * material when no fusion is active.
 */
#include "nodes/KShaderNode.h"

#include <string>

#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "nodes/fusion/KPixelFusion.h"
#include "rendering/KDrawing.h"
#include "rendering/KGraphUtilities.h"

namespace Quorvel::Kiln {

namespace {

// Every program with node kinds links this file, so runs for results join per-pixel draws there.
const bool kFusionInstalled = (KPixelFusion::Install(), true);

}  // namespace

Engine::Material& KShaderNode::PrepareMaterial() {
  KGraphUtilities::PrepareShaderAndMaterial(Descriptor().shader, shader, material);
  BindParameters(*material);
  return *material;
}

Engine::Material& KShaderNode::PrepareMaterialOnce() {
  if (!Engine::Object::IsAlive(shader)) shader = Engine::Shader::Find(Descriptor().shader);
  if (!Engine::Object::IsAlive(material)) {
    // The shader is needed just to build a material, so a material that is still alive is kept and
    // bound even when the lookup above found nothing.
    if (!shader)
      throw Engine::Exception("Shader \"" + std::string(Descriptor().shader) + "\" was not found.");
    material = std::make_shared<Engine::Material>(shader);
  }
  BindParameters(*material);
  return *material;
}

void KShaderNode::DrawFullQuad(const std::shared_ptr<Engine::RenderTexture>& target, int pass) const {
  if (KPixelFusion* fusion = KPixelFusion::Active())
    return fusion->DrawFullQuad(*this, target, material, pass);
  KDrawing::DrawFullQuad(target, *material, pass);
}

bool KShaderNode::DrawsPerPixel() const {
  if (Muted()) return false;
  // This may be asked before the first execution has stored a shader, so a const lookup stands in
  // and is not kept.
  const auto kindShader =
      Engine::Object::IsAlive(shader) ? shader : Engine::Shader::Find(Descriptor().shader);
  return kindShader && !kindShader->Source().pixelInputs.empty() && GetOutputSlots().size() == 1;
}

}  // namespace Quorvel::Kiln
