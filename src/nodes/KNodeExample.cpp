/*
 * Builds a graph around a single node of a given kind so that it has something to draw. The node
 * is added first and given its values, then each input gets its own loader node with a sample
 * picture, and last the main output is linked to an Output node. The edges name nodes and slots by
 * id.
 */
#include "nodes/KNodeExample.h"

#include <algorithm>
#include <iterator>

#include "graph/KEdge.h"
#include "graph/KGraphData.h"
#include "graph/KNodeDescription.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/outputs/KOutputToRTNode.h"
#include "nodes/sources/KLoadTextureNode.h"

namespace Quorvel::Kiln {

namespace {

constexpr std::string_view kTargetSample = "Resources/Kiln/Samples/Target";

void Link(KGraph& graph, const KAbstractTextureNode& from, const KSlot& out, const KAbstractTextureNode& to,
          const KSlot& in) {
  graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(from.GUID(), out.Id()),
                                                     KSlotReference::Create(to.GUID(), in.Id())));
}

// Returns the stored keys of the parameters it set.
std::vector<std::string> SetExampleValues(KAbstractTextureNode& node) {
  std::vector<std::string> names;
  // Rows without an example are skipped, and a name is listed only when `SetParameter` returns
  // true.
  for (const KParameterDescription& p : DescribeNode(node).parameters)
    if (!p.example.is_null() && SetParameter(node, p.name, p.example)) names.push_back(p.name);
  return names;
}

}  // namespace

KNodeExample::KNodeExample(const KNodeKind& kind, int size, bool highPrecision, KExampleValues values)
    : graph(std::make_shared<KGraph>()),
      node(std::dynamic_pointer_cast<KAbstractTextureNode>(kind.factory(nullptr))) {
  graph->SetBaseResolution({size, size});
  graph->SetUseHighPrecision(highPrecision);
  graph->GraphData()->AddNode(node);
  std::vector<std::string> changed;
  if (auto load = std::dynamic_pointer_cast<KLoadTextureNode>(node)) {
    load->FilePath().value = kColorsSample;
    changed.emplace_back("filePath");
  }
  if (auto toRT = std::dynamic_pointer_cast<KOutputToRTNode>(node)) {
    toRT->FilePath().value = kTargetSample;
    changed.emplace_back("filePath");
  }
  // Comes after the sample paths, so an example value for "filePath" would win over the sample.
  if (values == KExampleValues::Examples)
    std::ranges::move(SetExampleValues(*node), std::back_inserter(changed));
  // Read back once all values are set, so `setValues` holds what the node has now. A name listed
  // twice in `changed` just writes the same key again.
  const Engine::Json::Value current = CurrentValues(*node);
  for (const std::string& name : changed) setValues[name] = current[name];

  const auto inputs = node->GetInputSlots();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    auto sample = std::make_shared<KLoadTextureNode>();
    const bool gray = inputs[i]->DataType() == KSlotDataType::Gray;
    // Slot types Color, Gray, Color give Colors, Mask, Mask, and a Gray first slot gets Mask too.
    inputSamples.emplace_back(i == 0 && !gray ? kColorsSample : kMaskSample);
    sample->FilePath().value = inputSamples.back();
    graph->GraphData()->AddNode(sample);
    Link(*graph, *sample, *sample->outputSlot, *node, *inputs[i]);
  }
  // A node that is itself an Output node serves as `output`, and no second one is added.
  output = std::dynamic_pointer_cast<KOutputNode>(node);
  if (!output) {
    output = std::make_shared<KOutputNode>();
    graph->GraphData()->AddNode(output);
    if (auto mainOutput = node->GetMainOutputSlot())
      Link(*graph, *node, *mainOutput, *output, *output->inputSlot);
  }
}

}  // namespace Quorvel::Kiln
