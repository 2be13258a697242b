#pragma once

#include <memory>

#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// The body of the two polar kinds: each output pixel reads the one input where the kind's shader
/// maps it, so the shader alone decides the direction. A kind derived from it states its facts.
class KPolarConversionNode : public KShaderNode {
 public:
  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  void Execute(KGraphContext context) override;
};

}  // namespace Quorvel::Kiln
