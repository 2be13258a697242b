#include "nodes/outputs/KOutputToRTNode.h"

#include "engine/Resources.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KGraphContext.h"
#include "nodes/KNodeExecution.h"
#include "nodes/KNodeMetadata.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

const KNodeMetadataAttribute& KOutputToRTNode::Metadata() {
  static const KNodeMetadataAttribute metadata = MakeNodeMetadata("Output To RT", "Output/Output To RT");
  return metadata;
}

void KOutputToRTNode::SetPath(std::string_view path) { filePath.value = KResourcePath::FromUserPath(path); }

void KOutputToRTNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  std::shared_ptr<Engine::RenderTexture> asset;
  if (auto resourcePath = KResourcePath::ToResourcePath(filePath.value))
    asset = Engine::Resources::Load<Engine::RenderTexture>(*resourcePath);
  KNodeExecution::PrepareShaderAndMaterialOnce(KConst::SHADER, shader, material);
  if (!asset) {
    // Without an asset there is nothing to draw the input into, so the input is not pulled.
    KDrawing::CopyToRT(Engine::Texture2D::BlackTexture(), target);
    return;
  }
  run.BindInput(*inputSlot, *material, KConst::MAIN_TEX, KConst::RRR);
  KDrawing::DrawQuad(asset, KDrawing::fullRectUvPoints, *material, KConst::PASS);
  KDrawing::CopyToRT(asset, target);
}

}  // namespace Quorvel::Kiln
