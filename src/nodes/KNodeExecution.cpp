/*
 * Translates a node's slots into the references its graph context understands and passes the
 * resulting textures to a material. Inputs, targets and link lookups all go through the context,
 * so this object keeps no state beyond its two references.
 */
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
  // The type tested is that of the output feeding the input, not of the input itself, so an RGBA
  // input fed by a Gray output counts as gray. Without an upstream slot the answer is false.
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
  // Both branches are needed, since an input relinked from a Gray output to an RGBA one must lose
  // the keyword; an unconnected input loses it too.
  if (IsGrayInput(inputSlot))
    material.EnableKeyword(grayKeyword);
  else
    material.DisableKeyword(grayKeyword);
}

}  // namespace Quorvel::Kiln
