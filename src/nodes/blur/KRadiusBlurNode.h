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
  static constexpr KRange<int> kRadiusRange{0, KBlurStages::kMaxRadius};

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  const KIntParameter& Radius() const { return radius; }
  /// Copies the value, clamped to [0, 100].
  void SetRadius(const KIntParameter& value) { radius.value = kRadiusRange.Clamp(value.value); }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    v("radius", radius, kRadiusRange);
  }

 protected:
  explicit KRadiusBlurNode(KBlurStages::KKernel kernel) : stages(kernel) {}

  void Execute(KGraphContext context) override;

 private:
  KIntParameter radius{1};
  KBlurStages stages;
};

}  // namespace Quorvel::Kiln
