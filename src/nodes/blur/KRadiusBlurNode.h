#pragma once

#include <memory>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"
#include "nodes/blur/KBlurStages.h"

namespace Quorvel::Kiln {

/// The body of the blur kinds that differ only in their kernel: one input, one output and a
/// radius, drawn as pass `radius` of the kind's shader through `KBlurStages`. A kind derived from
/// it states its facts, its shader among them, and hands its kernel to the constructor.
class KRadiusBlurNode : public KShaderNode {
 public:
  /// Pass r of the shader blurs with radius r; "_RRR" is a float property, 1 for a gray input.
  struct KConst {
    static inline const int MAIN_TEX = KBlurStages::KConst::MAIN_TEX;
    static inline const int RRR = KBlurStages::KConst::RRR;
  };

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  // The row is the kinds' own; the setter it names is this class's.
  using KilnSelf = KRadiusBlurNode;
#define KILN_RADIUS_BLUR_PARAMETERS(ROW)                                          \
  ROW(KIntParameter, radius, Radius, 1,                                           \
      .text = "How far the blur reaches, in pixels; 0 leaves the input as it is", \
      .range = {0, KBlurStages::kMaxRadius}, .example = 8)
  KILN_PARAMETERS(KAbstractTextureNode, KILN_RADIUS_BLUR_PARAMETERS)

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

 protected:
  explicit KRadiusBlurNode(KBlurStages::KKernel kernel) : stages(kernel) {}

  void Execute(KGraphContext context) override;

 private:
  KBlurStages stages;
};

}  // namespace Quorvel::Kiln
