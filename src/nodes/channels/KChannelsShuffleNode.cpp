/*
 * Checks the four chosen sources, packs them into one vector and lets a single draw pick the
 * channels.
 */
#include "nodes/channels/KChannelsShuffleNode.h"

#include "engine/gpu/Material.h"
#include "nodes/KNodeExecution.h"
#include "nodes/KStoredEnum.h"

namespace Quorvel::Kiln {

void KChannelsShuffleNode::Execute(KGraphContext context) {
  // The numbers 0 to 7 are exact as floats, so nothing is lost in the vector.
  const auto source = [](std::string_view field, KChannelSource value) {
    return static_cast<float>(RequireEnumMember(kDescriptor.title, field, value));
  };
  // Built before the run starts, so a bad stored source throws before a target is taken or
  // anything is drawn.
  const Engine::Vector4 sources(source("outputRedSource", outputRedSource.value),
                                source("outputGreenSource", outputGreenSource.value),
                                source("outputBlueSource", outputBlueSource.value),
                                source("outputAlphaSource", outputAlphaSource.value));
  KNodeExecution run(*this, context);
  auto target = run.Target(*outputSlot);
  Engine::Material& material = PrepareMaterialOnce();
  run.BindInput(*inputSlot0, material, KConst::TEXTURE_0, KConst::RRR_0);
  run.BindInput(*inputSlot1, material, KConst::TEXTURE_1, KConst::RRR_1);
  material.SetVector(KConst::CHANNEL_SOURCE, sources);
  DrawFullQuad(target, KConst::PASS);
}

}  // namespace Quorvel::Kiln
