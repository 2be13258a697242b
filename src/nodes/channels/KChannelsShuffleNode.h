/*
 * Describes a node that assembles an output pixel from the channels of two input textures. Four
 * independent parameters, one for each output channel, pick a source from a shared enumeration of
 * eight. The constants name what the shader is given: two textures, one channel-source property
 * and a gray marker for each input.
 */
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Builds each output channel from any channel of two inputs.
class KChannelsShuffleNode : public KShaderNode {
  KILN_NODE_KIND(KChannelsShuffleNode, .title = "Channels Shuffle", .creationMenu = "Basic/Channels Shuffle",
                 .icon = "Kiln/NodeIcons/ChannelsShuffle", .documentation = "docs/nodes/ChannelsShuffle.md",
                 .shader = "Hidden/Kiln/ChannelsShuffle",
                 .summary =
                     "Each output channel takes the channel its source names: R0 to A0 are red, "
                     "green, blue and alpha of Input 0, R1 to A1 those of Input 1. The defaults copy "
                     "Input 0.")

 public:
  /// A channel of one of the two inputs.
#define KILN_CHANNEL_SOURCE_MEMBERS(M) M(R0), M(G0), M(B0), M(A0), M(R1), M(G1), M(B1), M(A1)
  // The list runs red, green, blue, alpha for Input 0 and then the same for Input 1. Add a new
  // source at the end: inserting one earlier would shift the position of those after it.
  KILN_NESTED_ENUM(KChannelSource, KILN_CHANNEL_SOURCE_MEMBERS)
  using KChannelSourceParameter = KGenericParameter<KChannelSource>;

  // Stands on its own instead of extending `KMainInputConst`, because there are two textures of
  // equal rank and no single main one.
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int TEXTURE_0 = Engine::Shader::PropertyToID("_Texture0");
    static inline const int TEXTURE_1 = Engine::Shader::PropertyToID("_Texture1");
    // The four source rows below name no uniform, and this is the one property here for the
    // channel choice.
    static inline const int CHANNEL_SOURCE = Engine::Shader::PropertyToID("_ChannelSource");
    static constexpr int PASS = 0;
    // One string for each input, so that the two are told apart: neither, either or both can
    // apply, four combinations in all.
    static constexpr std::string_view RRR_0 = "RRR_0";
    static constexpr std::string_view RRR_1 = "RRR_1";
  };

  // The last argument numbers inputs and outputs in one run, 0 to 2. Members are initialised in
  // declaration order, so moving one of these lines also moves its `AddSlot` call.
  const std::shared_ptr<KSlot> inputSlot0 = AddSlot("Input 0", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> inputSlot1 = AddSlot("Input 1", KSlotType::Input, KSlotDataType::RGBA, 1);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 2);

// The rows do not depend on each other, so a source may be used twice or not at all. With red from
// B0 and blue from R0, a pixel (0.2, 0.5, 0.8, 1) of Input 0 becomes (0.8, 0.5, 0.2, 1); with R0
// for red, green and blue it becomes a gray of 0.2.
#define KILN_CHANNELS_SHUFFLE_PARAMETERS(ROW)                                                             \
  ROW(KChannelSourceParameter, outputRedSource, OutputRedSource, KChannelSource::R0,                      \
      .text = "Input channel the output's red is taken from: R0 to A0 of Input 0, R1 to A1 of Input 1",   \
      .example = KChannelSource::B0)                                                                      \
  ROW(KChannelSourceParameter, outputGreenSource, OutputGreenSource, KChannelSource::G0,                  \
      .text = "Input channel the output's green is taken from: R0 to A0 of Input 0, R1 to A1 of Input 1") \
  ROW(KChannelSourceParameter, outputBlueSource, OutputBlueSource, KChannelSource::B0,                    \
      .text = "Input channel the output's blue is taken from: R0 to A0 of Input 0, R1 to A1 of Input 1",  \
      .example = KChannelSource::R0)                                                                      \
  ROW(KChannelSourceParameter, outputAlphaSource, OutputAlphaSource, KChannelSource::A0,                  \
      .text = "Input channel the output's alpha is taken from: R0 to A0 of Input 0, R1 to A1 of Input 1")
  KILN_PARAMETERS(KShaderNode, KILN_CHANNELS_SHUFFLE_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  /// Throws `ArgumentException` for a stored source outside `KChannelSource`.
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
