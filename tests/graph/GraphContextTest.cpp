/*
 * Checks how a run walks the graph and what the context knows about links, loops and dirty nodes.
 * Tests build small graphs with AddNode and Link, then either run them through KGraph::Execute or
 * build a KGraphContext and query it directly. ObserverProbe listens to the observer lists shared
 * by the node class and keeps what it heard, so call order, timing and metadata can be compared
 * afterwards. Edges have to be linked before the context is created, since its tables are built
 * from the graph at that point.
 */
#include <gtest/gtest.h>

#include "TestNodes.h"

namespace {

using namespace KilnTest;

/// Records what the class-wide observers hear while it lives.
class ObserverProbe {
 public:
  struct Heard {
    std::string label;
    KExecutionMetadata metadata;
  };
  // The callbacks write into these two vectors by reference, so a probe must stay where it was
  // built for as long as it is registered; a copy's callbacks would still fill the first probe's
  // vectors.
  std::vector<Heard> before, after;

  ObserverProbe() : beforeObserver(Record(before)), afterObserver(Record(after)) {
    KAbstractTextureNode::OnBeforeExecuting().Add(beforeObserver);
    KAbstractTextureNode::OnAfterExecuting().Add(afterObserver);
  }
  // The observer lists belong to the class and outlive the probe. A callback left registered would
  // write into destroyed vectors as soon as a later test runs a node.
  ~ObserverProbe() {
    KAbstractTextureNode::OnBeforeExecuting().Remove(beforeObserver);
    KAbstractTextureNode::OnAfterExecuting().Remove(afterObserver);
  }
  static std::vector<std::string> Labels(const std::vector<Heard>& heard) {
    std::vector<std::string> labels;
    for (const Heard& h : heard) labels.push_back(h.label);
    return labels;
  }

 private:
  static KAbstractTextureNode::NodeExecutionCallback Record(std::vector<Heard>& into) {
    return KAbstractTextureNode::ExecutionObservers::Make(
        [&into](KAbstractTextureNode& node, const KExecutionMetadata& metadata) {
          // Only KProbeNode and classes derived from it carry a label; other kinds are recorded
          // under their class name.
          auto* probe = dynamic_cast<KProbeNode*>(&node);
          into.push_back({probe ? probe->label : std::string(node.ClassName()), metadata});
        });
  }
  KAbstractTextureNode::NodeExecutionCallback beforeObserver, afterObserver;
};

// The nodes are added in the order C, B, A while data flows A to B to C, so insertion order alone
// would run C before its input exists. The walk has to start at C and pull B and then A first.
TEST(KGraphContext, PullsUpstreamDepthFirstAndRunsEachNodeOnce) {
  KGraph graph;
  auto c = AddNode(graph, "C");
  auto b = AddNode(graph, "B");
  auto a = AddNode(graph, "A");
  Link(graph, *a, *b);
  Link(graph, *b, *c);
  for (auto& node : {a, b, c}) node->sleepMs = 5;

  ObserverProbe observers;
  graph.Execute();

  // The before call fires on entering a node, ahead of its upstream pull, and the after call once
  // its own work is done. The two lists are therefore mirror images.
  EXPECT_EQ(ObserverProbe::Labels(observers.before), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(ObserverProbe::Labels(observers.after), (std::vector<std::string>{"A", "B", "C"}));
  for (auto& node : {a, b, c}) EXPECT_EQ(node->runs, 1) << node->label;
  for (const auto& heard : observers.before) EXPECT_EQ(heard.metadata.executionTimeMilis, 0.0f);

  const float timeA = observers.after[0].metadata.executionTimeMilis;
  const float timeB = observers.after[1].metadata.executionTimeMilis;
  const float timeC = observers.after[2].metadata.executionTimeMilis;
  // Each node sleeps 5 ms and its time covers the upstream nodes it pulled: at least 5 for A, 5 +
  // 5 = 10 for B and 15 for C. Only lower bounds are checked, so a slow machine cannot fail the
  // test.
  EXPECT_GE(timeA, 5.0f);
  EXPECT_GE(timeB, 10.0f) << "B's time includes A's run";
  EXPECT_GE(timeC, 15.0f) << "C's time includes B's and A's runs";
  EXPECT_GE(timeC, timeB);
  EXPECT_GE(timeB, timeA);

  // Nodes receive the very texture pooled for the upstream output, so pointers are compared.
  EXPECT_EQ(c->lastInput, graph.GetRT(b->Out()));
  EXPECT_EQ(b->lastInput, graph.GetRT(a->Out()));
  EXPECT_EQ(a->lastInput, nullptr);
}

TEST(KGraphContext, AfterObserversSeeTheMainOutputOrZerosWhenThereIsNone) {
  KGraph graph;
  graph.SetBaseResolution({64, 32});
  auto drawn = AddNode(graph, "drawn");
  auto blank = AddNode(graph, "blank");
  blank->drawOutput = false;
  ObserverProbe observers;
  graph.Execute();
  ASSERT_EQ(observers.after.size(), 2u);
  // The nodes are unlinked and run in the order they were added, so entry 0 is the drawn one and
  // entry 1 the blank one.
  EXPECT_EQ(observers.after[0].metadata.resolution, Engine::Vector2Int(64, 32));
  EXPECT_EQ(observers.after[0].metadata.format, Engine::RenderTextureFormat::ARGBFloat);
  EXPECT_EQ(observers.after[1].metadata.resolution, Engine::Vector2Int(0, 0));
  EXPECT_EQ(static_cast<int>(observers.after[1].metadata.format), 0);
}

// Three unlinked nodes run in insertion order, with the failure in the middle. That shows both
// sides of it: the first node's results survive, while the last node and the graph's own observer
// are never reached.
TEST(KGraphContext, AFailingNodeStopsTheRunBeforeAnyAfterObserver) {
  KGraph graph;
  auto first = AddNode(graph, "first");
  auto failing = AddNode(graph, "failing");
  auto last = AddNode(graph, "last");
  failing->fail = true;
  int graphCallbacks = 0;
  graph.OnAfterExecuting().Add(KGraph::ExecutionObservers::Make([&](KGraph&) { ++graphCallbacks; }));
  ObserverProbe observers;
  EXPECT_THROW(graph.Execute(), Engine::Exception);
  // The failing node has no entry either, because its exception leaves before its after call.
  EXPECT_EQ(ObserverProbe::Labels(observers.after), (std::vector<std::string>{"first"}));
  EXPECT_EQ(last->runs, 0);
  EXPECT_EQ(graphCallbacks, 0);
  EXPECT_NE(graph.GetRT(first->Out()), nullptr) << "what was drawn stays in the pool";
}

TEST(KGraphContext, LinkTablesHoldOnlyResolvableEdges) {
  KGraph graph;
  auto a = AddNode(graph), b = AddNode(graph), c = AddNode(graph);
  Link(graph, *a, *b);
  Link(graph, *a, *c);
  // Node c exists but has no slot 42, so this edge fails at the slot. The next one fails at the
  // node, since a fresh GUID matches none.
  Link(graph, a->Out(), KSlotReference::Create(c->GUID(), 42));
  Link(graph, KSlotReference::Create(Engine::Guid::NewGuid(), 1), a->In());
  auto context = KGraphContext::Create(graph);

  // Both surviving links are listed in the order their edges were added.
  const auto links = context.GetOutputLinks(a->Out());
  EXPECT_EQ(std::vector<KSlotReference>(links.begin(), links.end()),
            (std::vector<KSlotReference>{b->In(), c->In()}));
  EXPECT_TRUE(context.GetOutputLinks(b->Out()).empty());
  // Each input has at most one link, so the lookup gives a single reference, and a default
  // KSlotReference stands for no link.
  EXPECT_EQ(context.GetInputLink(b->In()), a->Out());
  EXPECT_EQ(context.GetInputLink(a->In()), KSlotReference{}) << "the edge from a missing node is left out";
  EXPECT_EQ(context.GetSlot(b->In()), b->inputSlot);
  EXPECT_EQ(context.GetSlot(KSlotReference::Create(b->GUID(), 42)), nullptr);
  EXPECT_EQ(context.GetInputTexture(a->In()), nullptr);
}

// A stored edge may name an input slot as its output end. Pulled through, A -> B.in plus
// B.in -> A.in would make A and B run each other without end, and no loop test sees it.
TEST(KGraphContext, AnEdgeEndOfTheWrongDirectionLinksNothing) {
  KGraph graph;
  auto a = AddNode(graph, "A"), b = AddNode(graph, "B"), self = AddNode(graph, "self");
  // Of the four edges only this one runs from an output slot to an input slot, so it is the only
  // one the context may link.
  Link(graph, *a, *b);
  Link(graph, b->In(), a->In());
  Link(graph, self->In(), self->In());
  Link(graph, a->Out(), a->Out());
  auto context = KGraphContext::Create(graph);
  EXPECT_EQ(context.GetInputLink(a->In()), KSlotReference{});
  EXPECT_EQ(context.GetInputLink(self->In()), KSlotReference{});
  // The last edge names A's output as its input end, so the lookup is also made with an output
  // slot to show that nothing was filed under it.
  EXPECT_EQ(context.GetInputLink(a->Out()), KSlotReference{});
  EXPECT_EQ(context.GetInputLink(b->In()), a->Out());

  graph.Execute();
  for (auto& node : {a, b, self}) EXPECT_EQ(node->runs, 1) << node->label;
  EXPECT_EQ(a->lastInput, nullptr);
  EXPECT_EQ(self->lastInput, nullptr);
  EXPECT_EQ(graph.GraphData()->Edges().size(), 4u) << "the edges are kept, and stored again as they were";
}

// The only node in this graph has the empty GUID. If an absent link were looked up as though it
// named a node, the search could land on this node and feed it its own output.
TEST(KGraphContext, AnUnlinkedInputReadsNothingEvenBesideANodeWithTheEmptyGuid) {
  // Load rebuilds nodes from their stored type names, so the test kinds have to be registered
  // first.
  RegisterTestKinds();
  KGraph graph;
  graph.SetBaseResolution({4, 4});
  Engine::Json::Value stored;
  // The stored form is nested: each jsonData is a string that itself holds JSON, so the node's
  // text sits inside the graph data, which is then dumped to text as well.
  Engine::Json::Value data = {{"nodesSerialized",
                               {{{"typeInfo", {{"fullName", "Quorvel.Kiln.KProbeNode"}}},
                                 {"jsonData", R"({"guidString":"00000000-0000-0000-0000-000000000000"})"}}}},
                              {"edgesSerialized", Engine::Json::Value::array()}};
  stored["graphDataSerialized"] = {{"typeInfo", {{"fullName", "Quorvel.Kiln.KGraphData"}}},
                                   {"jsonData", data.dump()}};
  graph.Load(stored);
  auto node = std::dynamic_pointer_cast<KProbeNode>(graph.GraphData()->Nodes().at(0));
  // Stops here if loading gave the node another GUID, since the checks below would then pass
  // without testing the case.
  ASSERT_TRUE(node->GUID().IsEmpty());
  graph.Execute();
  EXPECT_EQ(node->runs, 1);
  EXPECT_EQ(node->lastInput, nullptr);
}

// The first graph is A to B to C and back into B's second input. B and C lie on the loop, A only
// leads into it, and the lone node touches nothing.
TEST(KGraphContext, LoopTests) {
  KGraph graph;
  auto a = AddNode(graph), c = AddNode(graph), lone = AddNode(graph);
  auto b = AddNode<KMergeNode>(graph);
  Link(graph, a->Out(), b->A());
  Link(graph, b->Out(), c->In());
  Link(graph, c->Out(), b->B());
  auto context = KGraphContext::Create(graph);
  EXPECT_FALSE(context.HasConnectionLoop(a->GUID())) << "the loop is downstream of A, not through it";
  EXPECT_TRUE(context.HasConnectionLoop(b->GUID()));
  EXPECT_TRUE(context.HasConnectionLoop(c->GUID()));
  EXPECT_FALSE(context.HasConnectionLoop(Engine::Guid::NewGuid()));
  EXPECT_TRUE(context.HasConnectionLoop());
  // Unlike the per-node test above, this one asks whether a loop can be reached from the given
  // nodes, so A now counts.
  EXPECT_TRUE(context.HasConnectionLoopDownstreamOf({a->GUID()}));
  EXPECT_FALSE(context.HasConnectionLoopDownstreamOf({lone->GUID()}));

  KGraph selfLinked;
  auto s = AddNode(selfLinked);
  AddNode(selfLinked);
  // A node feeding itself is the shortest loop possible, and both forms of the test must see it.
  Link(selfLinked, *s, *s);
  auto selfContext = KGraphContext::Create(selfLinked);
  EXPECT_TRUE(selfContext.HasConnectionLoop(s->GUID()));
  EXPECT_TRUE(selfContext.HasConnectionLoop());

  KGraph diamond;
  auto top = AddNode(diamond), left = AddNode(diamond), right = AddNode(diamond);
  auto bottom = AddNode<KMergeNode>(diamond);
  Link(diamond, *top, *left);
  Link(diamond, *top, *right);
  Link(diamond, left->Out(), bottom->A());
  Link(diamond, right->Out(), bottom->B());
  // Bottom is reached twice, through left and through right. A search that took any node seen
  // before for a loop would wrongly refuse this graph.
  EXPECT_FALSE(KGraphContext::Create(diamond).HasConnectionLoop()) << "paths that rejoin are not a loop";
  // Left already reads from top, so this edge gives its input a second source, and Create throws
  // before any loop test can be asked.
  Link(diamond, bottom->Out(), left->In());
  EXPECT_THROW(KGraphContext::Create(diamond), Engine::ArgumentException) << "two edges into left's input";
}

TEST(KGraphContext, MarkNodeDirtyRecursiveMarksTheNodeAndEverythingDownstream) {
  KGraph graph;
  auto up = AddNode(graph), start = AddNode(graph), down = AddNode(graph), downer = AddNode(graph),
       aside = AddNode(graph);
  Link(graph, *up, *start);
  Link(graph, *start, *down);
  Link(graph, *down, *downer);
  auto context = KGraphContext::Create(graph);
  context.MarkNodeDirtyRecursive(start->GUID());
  EXPECT_FALSE(context.IsNodeDirty(up->GUID()));
  EXPECT_TRUE(context.IsNodeDirty(start->GUID()));
  EXPECT_TRUE(context.IsNodeDirty(down->GUID()));
  EXPECT_TRUE(context.IsNodeDirty(downer->GUID()));
  EXPECT_FALSE(context.IsNodeDirty(aside->GUID()));
  // Nodes are handed the context by value in Execute, so a state change made through one copy has
  // to show in the others.
  auto copy = context;
  copy.SetNodeDirtyState(down->GUID(), false);
  EXPECT_FALSE(context.IsNodeDirty(down->GUID())) << "copies share the dirty set";
}

}  // namespace
