#include "rendering/KGraphUtilities.h"

#include <string>

#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Shader.h"
#include "graph/KGraphContext.h"
#include "graph/KRenderTextureRequest.h"
#include "graph/KSlot.h"
#include "rendering/KUtilities.h"

namespace Quorvel::Kiln {

using Engine::RenderTextureFormat;

namespace {

// The pool's format with one difference kept on purpose: a Gray texture that a caller keeps outside
// the pool is 16-bit normalised (28) at high precision, where the pool's is 32-bit float (14).
// Callers of this kit rely on the 16-bit form; the node kinds all draw into the pool.
RenderTextureFormat OutputFormat(KSlotDataType dataType, bool highPrecision) {
  if (dataType == KSlotDataType::Gray && highPrecision) return RenderTextureFormat::R16;
  return KTargetFormat(dataType, highPrecision);
}

}  // namespace

void KGraphUtilities::ValidateOutputTexture(const KGraphContext& context, const KSlot& slot,
                                            std::shared_ptr<Engine::RenderTexture>& targetRT) {
  const KTargetSettings targets = context.Targets();
  const RenderTextureFormat format = OutputFormat(slot.DataType(), targets.highPrecision);
  const int width = targets.resolution.x;
  const int height = targets.resolution.y;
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
