/*
 * Keeps a level count and hands it to one shader pass that turns smooth colour into flat bands.
 * The setter raises counts below 2 to 2, and the visit of stored values passes the same lower
 * limit. Execute converts the integer to float because the material property is set as a float.
 */
#pragma once

#include <memory>
#include <string_view>

#include "graph/KParameters.h"
#include "nodes/KShaderNode.h"

namespace Quorvel::Kiln {

/// Quantises every channel of its input into a number of levels (posterisation).
class KStepNode : public KShaderNode {
  // With Step 4 the bands are 0.25 wide, so 0.3 and 0.45 both fall into the second band and come
  // out equal.
  KILN_NODE_KIND(KStepNode, .title = "Step", .creationMenu = "Filter/Step", .icon = "Kiln/NodeIcons/Step",
                 .documentation = "docs/nodes/Step.md", .shader = "Hidden/Kiln/Step",
                 .summary =
                     "Quantises red, green and blue into Step levels from 0 to 1: the range is cut into "
                     "Step equal bands and each band takes one level. Alpha is kept.")

 public:
  struct KConst : KMainInputConst {
    static constexpr std::string_view SHADER = kDescriptor.shader;
    static inline const int STEP = Engine::Shader::PropertyToID("_Step");
  };
  /// Fewer than two levels would leave nothing to quantise between.
  static constexpr auto kStepRange = KRange<int>::AtLeast(2);

  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  const KIntParameter& Step() const { return step; }
  /// Copies the count, at least 2.
  void SetStep(const KIntParameter& value) { step.value = kStepRange.Clamp(value.value); }

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KShaderNode::VisitStored(v);
    // Only a lower limit is passed; SetStep(1) stores 2, whereas 1000 is kept.
    v("step", step, kStepRange);
  }

 protected:
  void Execute(KGraphContext context) override;

 private:
  // 25 levels make bands 0.04 wide.
  KIntParameter step{25};
};

}  // namespace Quorvel::Kiln
