#include "nodes/KShaderNode.h"

#include <string>

#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "rendering/KDrawing.h"
#include "rendering/KGraphUtilities.h"

namespace Quorvel::Kiln {

Engine::Material& KShaderNode::PrepareMaterial() {
  KGraphUtilities::PrepareShaderAndMaterial(Descriptor().shader, shader, material);
  BindParameters(*material);
  return *material;
}

Engine::Material& KShaderNode::PrepareMaterialOnce() {
  if (!Engine::Object::IsAlive(shader)) shader = Engine::Shader::Find(Descriptor().shader);
  if (!Engine::Object::IsAlive(material)) {
    if (!shader)
      throw Engine::Exception("Shader \"" + std::string(Descriptor().shader) + "\" was not found.");
    material = std::make_shared<Engine::Material>(shader);
  }
  BindParameters(*material);
  return *material;
}

void KShaderNode::DrawFullQuad(const std::shared_ptr<Engine::RenderTexture>& target, int pass) const {
  KDrawing::DrawFullQuad(target, *material, pass);
}

}  // namespace Quorvel::Kiln
