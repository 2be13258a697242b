#include "rendering/KGraphUtilities.h"

#include <string>

#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "graph/KGraphContext.h"
#include "graph/KSlot.h"
#include "rendering/KUtilities.h"

namespace Quorvel::Kiln {

using Engine::RenderTextureFormat;

namespace {

RenderTextureFormat OutputFormat(KSlotDataType dataType, bool highPrecision) {
  switch (dataType) {
    case KSlotDataType::Gray:
      return highPrecision ? RenderTextureFormat::R16 : RenderTextureFormat::R8;
    case KSlotDataType::RGBA:
      return highPrecision ? RenderTextureFormat::ARGBFloat : RenderTextureFormat::ARGB32;
  }
  return RenderTextureFormat::ARGB32;
}

}  // namespace

void KGraphUtilities::ValidateOutputTexture(const KGraphContext& context, const KSlot& slot,
                                            std::shared_ptr<Engine::RenderTexture>& targetRT) {
  const RenderTextureFormat format = OutputFormat(slot.DataType(), context.useHighPrecision);
  const int width = context.baseResolution.x;
  const int height = context.baseResolution.y;
  if (Engine::Object::IsAlive(targetRT) &&
      (targetRT->Width() != width || targetRT->Height() != height || targetRT->Format() != format)) {
    targetRT->Release();
    KUtilities::DestroyObject(targetRT);
    targetRT.reset();
  }
  if (!Engine::Object::IsAlive(targetRT)) {
    auto created = std::make_shared<Engine::RenderTexture>(width, height, 0, format,
                                                           Engine::RenderTextureReadWrite::Linear);
    created->SetWrapMode(Engine::TextureWrapMode::Clamp);
    targetRT = std::move(created);
  }
}

void KGraphUtilities::PrepareShaderAndMaterial(std::string_view shaderName,
                                               std::shared_ptr<Engine::Shader>& shader,
                                               std::shared_ptr<Engine::Material>& material) {
  if (!Engine::Object::IsAlive(shader)) shader = Engine::Shader::Find(shaderName);
  if (Engine::Object::IsAlive(material) && material->Shader() == shader) return;
  if (!shader) throw Engine::Exception("Shader \"" + std::string(shaderName) + "\" was not found.");
  material = std::make_shared<Engine::Material>(shader);
}

}  // namespace Quorvel::Kiln
