#include "nodes/KNodeExecution.h"

#include <string>

#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"

namespace Quorvel::Kiln {

KNodeExecution::RenderTexturePtr KNodeExecution::Target(const KSlot& outputSlot) const {
  return context_.RequestTargetRT(Reference(outputSlot), node_.GetRenderTextureRequest(outputSlot));
}

KNodeExecution::RenderTexturePtr KNodeExecution::Input(const KSlot& inputSlot) const {
  return context_.GetInputTexture(Reference(inputSlot));
}

bool KNodeExecution::IsGrayInput(const KSlot& inputSlot) const {
  const auto upstream = context_.GetSlot(context_.GetInputLink(Reference(inputSlot)));
  return upstream && upstream->DataType() == KSlotDataType::Gray;
}

KNodeExecution::RenderTexturePtr KNodeExecution::BindInput(const KSlot& inputSlot, Engine::Material& material,
                                                           int textureProperty) const {
  RenderTexturePtr texture = Input(inputSlot);
  material.SetTexture(textureProperty, texture);
  return texture;
}

KNodeExecution::RenderTexturePtr KNodeExecution::BindInput(const KSlot& inputSlot, Engine::Material& material,
                                                           int textureProperty,
                                                           std::string_view grayKeyword) const {
  RenderTexturePtr texture = BindInput(inputSlot, material, textureProperty);
  SetGrayKeyword(inputSlot, material, grayKeyword);
  return texture;
}

void KNodeExecution::SetGrayKeyword(const KSlot& inputSlot, Engine::Material& material,
                                    std::string_view grayKeyword) const {
  if (IsGrayInput(inputSlot))
    material.EnableKeyword(grayKeyword);
  else
    material.DisableKeyword(grayKeyword);
}

void KNodeExecution::PrepareShaderAndMaterialOnce(std::string_view shaderName,
                                                  std::shared_ptr<Engine::Shader>& shader,
                                                  std::shared_ptr<Engine::Material>& material) {
  if (!Engine::Object::IsAlive(shader)) shader = Engine::Shader::Find(shaderName);
  if (Engine::Object::IsAlive(material)) return;
  if (!shader) throw Engine::Exception("Shader \"" + std::string(shaderName) + "\" was not found.");
  material = std::make_shared<Engine::Material>(shader);
}

}  // namespace Quorvel::Kiln
