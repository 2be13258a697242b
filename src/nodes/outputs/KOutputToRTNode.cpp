/*
 * Resolves the stored path to a render-texture asset, then either fills the output with black and
 * stops, or draws the input into the asset and copies that on. The target is obtained first
 * because both branches write to it.
 */
#include "nodes/outputs/KOutputToRTNode.h"

#include "engine/Resources.h"
#include "engine/gpu/Material.h"
#include "engine/gpu/RenderTexture.h"
#include "engine/gpu/Texture2D.h"
#include "graph/KGraphContext.h"
#include "nodes/KNodeExecution.h"
#include "rendering/KDrawing.h"

namespace Quorvel::Kiln {

void KOutputToRTNode::SetPath(std::string_view path) { filePath.value = KResourcePath::FromUserPath(path); }

void KOutputToRTNode::Execute(KGraphContext context) {
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  std::shared_ptr<Engine::RenderTexture> asset;
  if (auto resourcePath = KResourcePath::ToResourcePath(filePath.value))
    asset = Engine::Resources::Load<Engine::RenderTexture>(*resourcePath);
  Engine::Material& material = PrepareMaterialOnce();
  // Covers both a path without a resource form and a load that returns nothing.
  if (!asset) {
    // Without an asset there is nothing to draw the input into, so the input is not pulled.
    KDrawing::CopyToRT(Engine::Texture2D::BlackTexture(), target);
    return;
  }
  run.BindInput(*inputSlot, material, KConst::MAIN_TEX, KConst::RRR);
  DrawFullQuad(asset, KConst::PASS);
  // Has to follow the draw, or the output would receive the asset's previous content.
  KDrawing::CopyToRT(asset, target);
}

}  // namespace Quorvel::Kiln
