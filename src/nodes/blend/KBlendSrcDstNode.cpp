/*
 * Composes two inputs in two draws: the background is copied first, then the foreground is blended
 * with it. The blending is done by the GPU on the target itself, or by the shader against a
 * temporary copy, depending on the operations and the target's format. Both draws share one
 * material and one texture property, so each input is bound just before its own draw.
 */
#include "nodes/blend/KBlendSrcDstNode.h"

#include "engine/gpu/GpuDevice.h"
#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/KStoredEnum.h"
#include "rendering/KUtilities.h"

namespace Quorvel::Kiln {

namespace {

using Engine::BlendOp;

// Both tests compare enumerator numbers, so they depend on the order in which BlendOp declares its
// members.
bool IsArithmetic(BlendOp op) { return op <= BlendOp::Max; }
bool IsLogical(BlendOp op) { return op >= BlendOp::LogicalClear && op <= BlendOp::LogicalOrInverted; }

}  // namespace

bool KBlendSrcDstNode::BlendsInShader(BlendOp colorOp, BlendOp alphaOp, Engine::RenderTextureFormat format) {
  // Colour and alpha may differ here: Add with Max still blends on the GPU.
  if (IsArithmetic(colorOp) && IsArithmetic(alphaOp)) return false;
  const bool fixedPoint = format == Engine::RenderTextureFormat::ARGB32;
  // The GPU takes a logical operation when all four conditions hold. LogicalClear for colour with
  // Add for alpha goes to the shader even on ARGB32.
  return !(IsLogical(colorOp) && alphaOp == colorOp && fixedPoint && Engine::GpuDevice::HasLogicalBlending());
}

void KBlendSrcDstNode::Execute(KGraphContext context) {
  RequireEnumMember(kDescriptor.title, "srcColor", srcColor.value);
  RequireEnumMember(kDescriptor.title, "dstColor", dstColor.value);
  RequireEnumMember(kDescriptor.title, "srcAlpha", srcAlpha.value);
  RequireEnumMember(kDescriptor.title, "dstAlpha", dstAlpha.value);
  RequireEnumMember(kDescriptor.title, "colorOps", colorOps.value);
  RequireEnumMember(kDescriptor.title, "alphaOps", alphaOps.value);

  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
  // Asked after the target exists, because its actual format decides the path.
  const bool inShader = BlendsInShader(colorOps.value, alphaOps.value, target->Format());
  // The shader reads the destination from a copy of the target's format: the background as the
  // target would hold it.
  auto destination = target;
  if (inShader) {
    destination = std::make_shared<Engine::RenderTexture>(
        target->Width(), target->Height(), 0, target->Format(), Engine::RenderTextureReadWrite::Linear);
    destination->SetWrapMode(Engine::TextureWrapMode::Clamp);
  }

  run.BindInput(*backgroundSlot, material, KConst::MAIN_TEX, KConst::RRR);
  // Without the shader path, destination is the target itself, so this lays down the background
  // that PASS_BLEND then blends over.
  DrawFullQuad(destination, KConst::PASS_COPY);

  run.BindInput(*foregroundSlot, material, KConst::MAIN_TEX, KConst::RRR);
  if (!inShader) {
    DrawFullQuad(target, KConst::PASS_BLEND);
    return;
  }
  material.SetTexture(KConst::DESTINATION, destination);
  DrawFullQuad(target, KConst::PASS_BLEND_IN_SHADER);
  // The material outlives this execution, so it must let go of the copy before the copy is
  // destroyed.
  material.SetTexture(KConst::DESTINATION, nullptr);
  KUtilities::DestroyObject(destination);
}

}  // namespace Quorvel::Kiln
