/*
 * Builds a complete graph around one node: the node itself, a texture loader for each of its
 * inputs, and an Output node at the end unless the node already is one. The constructor only
 * assembles and sets parameters; running the graph is left to the caller.
 */
#include "nodes/KNodeExample.h"

#include "graph/KEdge.h"
#include "graph/KGraphData.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/outputs/KOutputToRTNode.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace Quorvel::Kiln {

namespace {

constexpr std::string_view kColorsSample = "Resources/Kiln/Samples/Colors";
constexpr std::string_view kMaskSample = "Resources/Kiln/Samples/Mask";
constexpr std::string_view kTargetSample = "Resources/Kiln/Samples/Target";

// Edges hold GUID and slot id pairs, not pointers; the constructor adds both nodes to the graph
// before linking them.
void Link(KGraph& graph, const KAbstractTextureNode& from, const KSlot& out, const KAbstractTextureNode& to,
          const KSlot& in) {
  graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(from.GUID(), out.Id()),
                                                     KSlotReference::Create(to.GUID(), in.Id())));
}

}  // namespace

KNodeExample::KNodeExample(const KNodeKind& kind, int size, bool highPrecision)
    : graph(std::make_shared<KGraph>()),
      node(std::dynamic_pointer_cast<KAbstractTextureNode>(kind.factory(nullptr))) {
  graph->SetBaseResolution({size, size});
  graph->SetUseHighPrecision(highPrecision);
  graph->GraphData()->AddNode(node);
  if (auto load = std::dynamic_pointer_cast<KLoadTextureNode>(node)) load->FilePath().value = kColorsSample;
  if (auto toRT = std::dynamic_pointer_cast<KOutputToRTNode>(node)) toRT->FilePath().value = kTargetSample;

  const auto inputs = node->GetInputSlots();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    auto sample = std::make_shared<KLoadTextureNode>();
    const bool gray = inputs[i]->DataType() == KSlotDataType::Gray;
    // Only a first input that is not Gray gets the colours: inputs of RGBA, RGBA, Gray load
    // Colors, Mask, Mask, and a Gray first input loads Mask.
    sample->FilePath().value = i == 0 && !gray ? kColorsSample : kMaskSample;
    graph->GraphData()->AddNode(sample);
    Link(*graph, *sample, *sample->outputSlot, *node, *inputs[i]);
  }
  // The cast is null for a node that is not an Output node, and that decides whether one is
  // appended.
  output = std::dynamic_pointer_cast<KOutputNode>(node);
  if (!output) {
    output = std::make_shared<KOutputNode>();
    graph->GraphData()->AddNode(output);
    Link(*graph, *node, *node->GetMainOutputSlot(), *output, *output->inputSlot);
  }
}

}  // namespace Quorvel::Kiln
