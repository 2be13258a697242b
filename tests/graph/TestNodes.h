/*
 * Provides node kinds and helpers that graph tests share. The kinds declare their slots as
 * members, and Execute works through the context it is given: it asks for the input textures, if
 * the kind has inputs, and then requests a target for the output. AddNode and Link put nodes and
 * edges into a graph, and RegisterTestKinds makes the kinds known by name, which must happen
 * before a stored graph that uses them is loaded. The probe also records its runs, so tests can
 * check order, count and textures.
 */
#pragma once

// Small node kinds for exercising the graph core without any real node library.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/gpu/RenderTexture.h"
#include "graph/KAbstractTextureNode.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphContext.h"
#include "graph/KGraphData.h"
#include "graph/KTypeRegistry.h"

namespace KilnTest {

using namespace Quorvel::Kiln;

/// One input, one output. Pulls its input, optionally sleeps, then draws (requests) its output.
class KProbeNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KProbeNode, .title = "Probe", .creationMenu = "Test/Probe", .icon = "Kiln/NodeIcons/Test",
                 .documentation = "")

 public:
  // Slots are added in declaration order. Slot references and stored edges hold the ids, so
  // changing an id breaks links made with the old one.
  const std::shared_ptr<KSlot> inputSlot = AddSlot("Input", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 1);

  std::string label;
  int sleepMs = 0;
  bool drawOutput = true;
  bool fail = false;
  int runs = 0;
  std::shared_ptr<Engine::RenderTexture> lastInput;
  std::shared_ptr<Engine::RenderTexture> lastTarget;
  // Not owned, so the vector must outlive each run that writes to it. Entries are pushed without a
  // lock, so probes running at the same time on different threads must not share one.
  std::vector<std::string>* journal = nullptr;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }
  KSlotReference In() const { return KSlotReference::Create(guid, inputSlot->Id()); }
  KSlotReference Out() const { return KSlotReference::Create(guid, outputSlot->Id()); }

 protected:
  // The start entry comes before the input is pulled, so whatever that pull sets in motion is
  // journalled after it. With fail set, the run is counted and the input fetched, but no target is
  // requested, no end entry is written and lastTarget keeps its earlier value.
  void Execute(KGraphContext context) override {
    ++runs;
    if (journal) journal->push_back("start " + label);
    lastInput = context.GetInputTexture(In());
    if (sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    if (fail) throw Engine::Exception("probe failed");
    if (drawOutput) lastTarget = context.RequestTargetRT(Out(), GetRenderTextureRequest(*outputSlot));
    if (journal) journal->push_back("end " + label);
  }
};

/// A kind derived from another, with one slot of its own after its parent's.
class KDerivedProbeNode : public KProbeNode {
  KILN_NODE_KIND(KDerivedProbeNode, .title = "Derived Probe", .creationMenu = "Test/Derived Probe",
                 .icon = "Kiln/NodeIcons/Test", .documentation = "")

 public:
  // Base members are initialised first, so Mask follows Input and Output. The inherited Execute
  // requests a target for the main output only, not for this slot.
  const std::shared_ptr<KSlot> maskSlot = AddSlot("Mask", KSlotType::Output, KSlotDataType::Gray, 2);
};

/// A single Gray output.
class KGraySourceNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KGraySourceNode, .title = "Gray Source", .creationMenu = "Test/Gray Source",
                 .icon = "Kiln/NodeIcons/Test", .documentation = "")

 public:
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::Gray, 0);
  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }
  KSlotReference Out() const { return KSlotReference::Create(guid, outputSlot->Id()); }

 protected:
  void Execute(KGraphContext context) override {
    context.RequestTargetRT(Out(), GetRenderTextureRequest(*outputSlot));
  }
};

/// Two inputs pulled in order, one output.
class KMergeNode : public KAbstractTextureNode {
  KILN_NODE_KIND(KMergeNode, .title = "Merge", .creationMenu = "Test/Merge", .icon = "Kiln/NodeIcons/Test",
                 .documentation = "")

 public:
  const std::shared_ptr<KSlot> aSlot = AddSlot("A", KSlotType::Input, KSlotDataType::RGBA, 0);
  const std::shared_ptr<KSlot> bSlot = AddSlot("B", KSlotType::Input, KSlotDataType::RGBA, 1);
  const std::shared_ptr<KSlot> outputSlot = AddSlot("Output", KSlotType::Output, KSlotDataType::RGBA, 2);
  int runs = 0;

  std::shared_ptr<KSlot> GetMainOutputSlot() const override { return outputSlot; }
  KSlotReference A() const { return KSlotReference::Create(guid, aSlot->Id()); }
  KSlotReference B() const { return KSlotReference::Create(guid, bSlot->Id()); }
  KSlotReference Out() const { return KSlotReference::Create(guid, outputSlot->Id()); }

 protected:
  void Execute(KGraphContext context) override {
    ++runs;
    context.GetInputTexture(A());
    context.GetInputTexture(B());
    context.RequestTargetRT(Out(), GetRenderTextureRequest(*outputSlot));
  }
};

inline void RegisterTestKinds() {
  // A static array lives until the program ends, so the registry may go on pointing to it. Calling
  // this function again adds no kinds.
  static constexpr KNodeKind kinds[] = {KNodeKind::Of<KProbeNode>(), KNodeKind::Of<KDerivedProbeNode>(),
                                        KNodeKind::Of<KGraySourceNode>(), KNodeKind::Of<KMergeNode>()};
  KTypeRegistry::RegisterNodeKinds(kinds);
}

template <class T = KProbeNode>
std::shared_ptr<T> AddNode(KGraph& graph, std::string label = {}) {
  auto node = std::make_shared<T>();
  // Decided at compile time, because kinds such as KMergeNode have no label member. For those the
  // label argument is ignored.
  if constexpr (std::is_base_of_v<KProbeNode, T>) node->label = std::move(label);
  graph.GraphData()->AddNode(node);
  return node;
}

inline std::shared_ptr<KEdge> Link(KGraph& graph, const KSlotReference& from, const KSlotReference& to) {
  auto edge = std::make_shared<KEdge>(from, to);
  graph.GraphData()->AddEdge(edge);
  return edge;
}

inline std::shared_ptr<KEdge> Link(KGraph& graph, const KProbeNode& from, const KProbeNode& to) {
  return Link(graph, from.Out(), to.In());
}

}  // namespace KilnTest
