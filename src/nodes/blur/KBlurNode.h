#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"
#include "nodes/blur/KBlurStages.h"

namespace Quorvel::Kiln {

/// A box blur: the mean of the square of pixels around each pixel.
class KBlurNode : public KShaderNode {
  KILN_NODE_KIND(
      KBlurNode, .title = "Blur", .creationMenu = "Filter/Blur", .icon = "Kiln/NodeIcons/Blur",
      .documentation = "docs/nodes/Blur.md", .shader = "Hidden/Kiln/Blur",
      .summary =
          "Averages the (2 Radius + 1) x (2 Radius + 1) pixels around each pixel (a box blur), all four "
          "channels, reading across the image edges by wrapping so that a tileable input stays "
          "tileable. Radius is in pixels, 0 to 100.")

 public:
  /// Pass r of the shader blurs with radius r; "_RRR" is a float property, 1 for a gray input.
  struct KConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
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
  void Execute(KGraphContext context) override;

 private:
  KIntParameter radius{1};
  KBlurStages stages{KBlurStages::KKernel::Box};
};

}  // namespace Quorvel::Kiln
