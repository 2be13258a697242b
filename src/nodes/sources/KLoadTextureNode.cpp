#include "nodes/sources/KLoadTextureNode.h"

#include "engine/Resources.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KGraphContext.h"
#include "nodes/KNodeExecution.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

void KLoadTextureNode::SetPath(std::string_view path) { filePath.value = KResourcePath::FromUserPath(path); }

std::shared_ptr<Engine::Texture> KLoadTextureNode::SourceTexture(Engine::PixelDepth depth) const {
  if (Engine::Object::IsAlive(customTexture)) return customTexture;
  if (auto resourcePath = KResourcePath::ToResourcePath(filePath.value))
    return Engine::Resources::LoadTexture(*resourcePath, depth);
  return nullptr;
}

void KLoadTextureNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  // An 8-bit target keeps no more of a deeper file than its 8-bit form, which costs a quarter of
  // the memory of the float one.
  const auto format = target->Format();
  const bool eightBit =
      format == Engine::RenderTextureFormat::ARGB32 || format == Engine::RenderTextureFormat::R8;
  std::shared_ptr<Engine::Texture> source =
      SourceTexture(eightBit ? Engine::PixelDepth::UInt8 : Engine::PixelDepth::Float32);
  if (!source) source = Engine::Texture2D::BlackTexture();
  // A loaded picture of the graph's size is not on the GPU yet: its pixels go into the target as
  // they are, instead of into a GPU copy of their own that the target is then drawn from.
  if (auto picture = std::dynamic_pointer_cast<Engine::Texture2D>(source);
      picture && picture->WritePixelsInto(*target))
    return;
  KDrawing::CopyToRT(source, target);
}

}  // namespace Quorvel::Kiln
