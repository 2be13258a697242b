/*
 * Checks the store of nodes and edges: adding, moving, removing, looking up by GUID or class, and
 * the clean-up done by Validate. The store keeps ordered lists beside lookups by GUID, so several
 * tests check both after one change. Edits may leave repeated nodes or dangling edges behind, and
 * Validate is the step that drops them or refuses the graph.
 */
#include <gtest/gtest.h>

#include "TestNodes.h"

namespace {

using namespace KilnTest;

class GraphDataTest : public ::testing::Test {
 protected:
  KGraph graph;
  // Bound to the graph declared above it, so the two must keep this order.
  KGraphData& data = *graph.GraphData();
};

// Compares the whole message, not just the type. An exception of another type is not caught here
// and fails the test through the framework.
template <class F>
void ExpectArgumentError(F&& f, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "expected: " << message;
  } catch (const Engine::ArgumentException& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
}

TEST_F(GraphDataTest, AddingARepeatedGuidFailsAndChangesNothing) {
  auto node = AddNode(graph);
  // A second object gets the same GUID by a round trip through the stored form. OnBeforeSerialize
  // has to come before writing and OnAfterDeserialize after reading, as the hooks carry the GUID
  // to and from its stored form.
  auto copy = std::make_shared<KProbeNode>();
  node->OnBeforeSerialize();
  Engine::Json::Value json;
  node->WriteStored(json);
  copy->ReadStored(json);
  copy->OnAfterDeserialize();
  ExpectArgumentError([&] { data.AddNode(copy); }, "Attempting to add new a node with existing GUID.");
  EXPECT_EQ(data.Nodes().size(), 1u);
  // The lookup must still give the first node, not the refused copy.
  EXPECT_EQ(data.GetNodeByGUID(node->GUID()), node);

  auto edge = Link(graph, *node, *AddNode(graph));
  ExpectArgumentError([&] { data.AddEdge(edge); }, "Attempting to add new a edge with existing GUID.");
  EXPECT_EQ(data.Edges().size(), 1u);
  EXPECT_EQ(data.GetEdgeByGUID(edge->GUID()), edge);
  EXPECT_EQ(data.GetEdgeByGUID(Engine::Guid::NewGuid()), nullptr);
}

TEST_F(GraphDataTest, MoveNodesMovesPositionOnlyAndRepeatsForRepeatedGuids) {
  auto node = AddNode(graph);
  node->SetDrawState({Engine::Rect{1, 2, 30, 40}});
  // The GUID is listed twice, so the offset applies twice: x is 1 + 10 + 10 = 21 and y is 2 - 1 -
  // 1 = 0. Width and height stay, and the unknown GUID is passed over.
  data.MoveNodes({node->GUID(), Engine::Guid::NewGuid(), node->GUID()}, {10, -1});
  EXPECT_EQ(node->DrawState().position, (Engine::Rect{21, 0, 30, 40}));
}

TEST_F(GraphDataTest, RemoveEdgesDropsTheFirstEdgeJoiningTheSameSlots) {
  auto a = AddNode(graph), b = AddNode(graph);
  auto first = Link(graph, *a, *b);
  auto twin = Link(graph, *a, *b);
  data.RemoveEdges({twin->GUID(), Engine::Guid::NewGuid()});
  EXPECT_EQ(data.GetEdgeByGUID(twin->GUID()), nullptr);
  ASSERT_EQ(data.Edges().size(), 1u);
  EXPECT_EQ(data.Edges()[0], twin) << "list removal goes by edge equality, so the first equal edge goes";
}

TEST_F(GraphDataTest, RemovedNodesLeaveTheirEdgesUntilValidate) {
  auto a = AddNode(graph), b = AddNode(graph);
  auto edge = Link(graph, *a, *b);
  data.RemoveNodes({a->GUID(), Engine::Guid::NewGuid()});
  EXPECT_EQ(data.Nodes(), (std::vector<KGraphData::NodePtr>{b}));
  EXPECT_EQ(data.GetNodeByGUID(a->GUID()), nullptr);
  EXPECT_EQ(data.Edges().size(), 1u);
  // Only the end on the removed node stops resolving; the end on b still does. One dead end is
  // enough for Validate to drop the edge.
  EXPECT_EQ(data.FindSlot(edge->OutputSlot()), nullptr);
  EXPECT_EQ(data.FindSlot(edge->InputSlot()), b->inputSlot);
  data.Validate();
  EXPECT_TRUE(data.Edges().empty());
  EXPECT_TRUE(data.EdgesByGuid().empty());
}

TEST_F(GraphDataTest, ValidateDropsRepeatedNodesAndUnresolvedEdgesKeepingOrder) {
  auto a = AddNode(graph), b = AddNode(graph), c = AddNode(graph);
  // SetNodes accepts repeats, which AddNode would refuse. Validate turns a, b, a, c, b into a, b,
  // c.
  data.SetNodes({a, b, a, c, b});
  auto ab = Link(graph, *a, *b);
  auto badSlot = Link(graph, a->Out(), KSlotReference::Create(c->GUID(), 42));
  auto bc = Link(graph, *b, *c);
  data.Validate();
  EXPECT_EQ(data.Nodes(), (std::vector<KGraphData::NodePtr>{a, b, c}));
  EXPECT_EQ(data.Edges(), (std::vector<KGraphData::EdgePtr>{ab, bc}));
  EXPECT_EQ(data.GetEdgeByGUID(badSlot->GUID()), nullptr);
}

TEST_F(GraphDataTest, ValidateRefusesTwoEdgesIntoOneInputAndLeavesTheStoreAsItWas) {
  auto a = AddNode(graph), b = AddNode(graph), c = AddNode(graph);
  // The repeated a gives Validate something to drop. Had it pruned before finding the double
  // input, 3 nodes would be left instead of 4.
  data.SetNodes({a, b, c, a});
  Link(graph, *a, *c);
  Link(graph, *b, *c);
  EXPECT_THROW(data.Validate(), Engine::ArgumentException);
  EXPECT_EQ(data.Nodes().size(), 4u);
  EXPECT_EQ(data.Edges().size(), 2u);
}

TEST_F(GraphDataTest, GetNodeOfTypeMatchesTheExactClass) {
  auto probe = AddNode<KProbeNode>(graph);
  // This kind counts as a KProbeNode in a cast, yet it must be missing from the result.
  AddNode<KDerivedProbeNode>(graph);
  AddNode<KGraySourceNode>(graph);
  auto probe2 = AddNode<KProbeNode>(graph);
  EXPECT_EQ(data.GetNodeOfType<KProbeNode>(), (std::vector<std::shared_ptr<KProbeNode>>{probe, probe2}));
}

}  // namespace
