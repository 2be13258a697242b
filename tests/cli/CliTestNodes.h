#pragma once

// A node kind of the tests' own, so that graph files can be read and written without the node
// library.

#include "graph/KAbstractTextureNode.h"
#include "graph/KGraphContext.h"
#include "graph/KParameters.h"
#include "graph/KTypeRegistry.h"

namespace Quorvel::Kiln::Cli::Testing {

/// Input 0, output 1, a text and an enumeration parameter.
class KCliProbeNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KCliProbeNode, .title = "CLI Probe", .creationMenu = "Test/CLI Probe",
                 .icon = "Kiln/NodeIcons/Test", .documentation = "")

 public:
  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);
  KStringParameter label{std::string("probe")};
  KTextureUsageParameter usage{KTextureUsage::Albedo};

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }

  template <class V>
  void VisitStored(V& v) {
    KAbstractTextureNode::VisitStored(v);
    v("label", label);
    v("usage", usage);
  }

 protected:
  void Execute(KGraphContext) override {}
};

inline void RegisterCliTestKinds() {
  static constexpr KNodeKind kinds[] = {KNodeKind::Of<KCliProbeNode>()};
  KTypeRegistry::RegisterNodeKinds(kinds);
}

}  // namespace Quorvel::Kiln::Cli::Testing
