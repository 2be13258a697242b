/*
 * Picks a source texture in a fixed order and copies it into the output without a shader of its
 * own. SourceTexture reports a missing source as null, and Execute puts black in its place.
 */
#include "nodes/sources/KLoadTextureNode.h"

#include "engine/Resources.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KGraphContext.h"
#include "nodes/KNodeExecution.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

void KLoadTextureNode::SetPath(std::string_view path) { filePath.value = KResourcePath::FromUserPath(path); }

std::shared_ptr<Engine::Texture> KLoadTextureNode::SourceTexture() const {
  // Asks IsAlive and not just for a non-null pointer, so a custom texture that is no longer alive
  // gives way to the stored path.
  if (Engine::Object::IsAlive(customTexture)) return customTexture;
  if (auto resourcePath = KResourcePath::ToResourcePath(filePath.value))
    return Engine::Resources::Load<Engine::Texture2D>(*resourcePath);
  return nullptr;
}

void KLoadTextureNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  std::shared_ptr<Engine::Texture> source = SourceTexture();
  // Gives the copy a source in every case, so the target is written even when nothing was found.
  if (!source) source = Engine::Texture2D::BlackTexture();
  KDrawing::CopyToRT(source, target);
}

}  // namespace Quorvel::Kiln
