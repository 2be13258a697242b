#include "nodes/blend/KBlendSrcDstNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/KStoredEnum.h"
#include "rendering/KUtilities.h"

namespace Quorvel::Kiln {

namespace {

using Engine::BlendOp;

bool IsArithmetic(BlendOp op) { return op <= BlendOp::Max; }
bool IsLogical(BlendOp op) { return op >= BlendOp::LogicalClear && op <= BlendOp::LogicalOrInverted; }

}  // namespace

bool KBlendSrcDstNode::BlendsInShader(BlendOp colorOp, BlendOp alphaOp, Engine::RenderTextureFormat format) {
  if (IsArithmetic(colorOp) && IsArithmetic(alphaOp)) return false;
  const bool fixedPoint = format == Engine::RenderTextureFormat::ARGB32;
  return !(IsLogical(colorOp) && alphaOp == colorOp && fixedPoint);
}

void KBlendSrcDstNode::Execute(KGraphContext context) {
  const auto title = kDescriptor.title;
  const float factors[] = {
      static_cast<float>(RequireEnumMember(title, "srcColor", srcColor.value)),
      static_cast<float>(RequireEnumMember(title, "dstColor", dstColor.value)),
      static_cast<float>(RequireEnumMember(title, "srcAlpha", srcAlpha.value)),
      static_cast<float>(RequireEnumMember(title, "dstAlpha", dstAlpha.value)),
  };
  RequireEnumMember(title, "colorOps", colorOps.value);
  RequireEnumMember(title, "alphaOps", alphaOps.value);

  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterial();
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
  DrawFullQuad(destination, KConst::PASS_COPY);

  run.BindInput(*foregroundSlot, material, KConst::MAIN_TEX, KConst::RRR);
  material.SetFloat(KConst::SRC, factors[0]);
  material.SetFloat(KConst::DST, factors[1]);
  material.SetFloat(KConst::SRC_ALPHA, factors[2]);
  material.SetFloat(KConst::DST_ALPHA, factors[3]);
  material.SetFloat(KConst::OPS, static_cast<float>(colorOps.value));
  material.SetFloat(KConst::OPS_ALPHA, static_cast<float>(alphaOps.value));
  if (!inShader) {
    DrawFullQuad(target, KConst::PASS_BLEND);
    return;
  }
  material.SetTexture(KConst::DESTINATION, destination);
  DrawFullQuad(target, KConst::PASS_BLEND_IN_SHADER);
  material.SetTexture(KConst::DESTINATION, nullptr);
  KUtilities::DestroyObject(destination);
}

}  // namespace Quorvel::Kiln
