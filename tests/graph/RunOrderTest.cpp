#include <gtest/gtest.h>

#include <algorithm>

#include "TestNodes.h"
#include "engine/gpu/Texture.h"

namespace {

using namespace KilnTest;

/// A balanced tree of Merge nodes over `leaves` Probe leaves, listed leaves first and level by
/// level (breadth-first from the bottom) or each node after its whole left and right subtrees
/// (depth-first). Returns the root.
std::shared_ptr<KMergeNode> BuildFanIn(KGraph& graph, int leaves, bool breadthFirst,
                                       std::vector<std::shared_ptr<KAbstractTextureNode>>& nodes) {
  struct Built {
    std::shared_ptr<KAbstractTextureNode> node;
    KSlotReference out;
  };
  std::vector<std::vector<Built>> levels(1);
  for (int i = 0; i < leaves; ++i) {
    auto leaf = std::make_shared<KProbeNode>();
    levels[0].push_back({leaf, leaf->Out()});
  }
  std::vector<std::pair<KSlotReference, KSlotReference>> links;
  while (levels.back().size() > 1) {
    const auto& below = levels.back();
    std::vector<Built> above;
    for (std::size_t i = 0; i + 1 < below.size(); i += 2) {
      auto merge = std::make_shared<KMergeNode>();
      links.push_back({below[i].out, merge->A()});
      links.push_back({below[i + 1].out, merge->B()});
      above.push_back({merge, merge->Out()});
    }
    if (below.size() % 2) above.push_back(below.back());
    levels.push_back(std::move(above));
  }
  std::vector<std::shared_ptr<KAbstractTextureNode>> order;
  if (breadthFirst) {
    for (const auto& level : levels)
      for (const auto& built : level)
        if (std::ranges::find(order, built.node) == order.end()) order.push_back(built.node);
  } else {
    // Post-order: the inputs of a node are the nodes whose outputs the links send into it.
    std::function<void(const std::shared_ptr<KAbstractTextureNode>&)> visit = [&](const auto& node) {
      for (const auto& [from, to] : links)
        if (to.nodeGuid == node->GUID())
          for (const auto& level : levels)
            for (const auto& built : level)
              if (built.node->GUID() == from.nodeGuid && std::ranges::find(order, built.node) == order.end())
                visit(built.node);
      order.push_back(node);
    };
    visit(levels.back().front().node);
  }
  for (const auto& node : order) graph.GraphData()->AddNode(node);
  for (const auto& [from, to] : links) Link(graph, from, to);
  nodes = order;
  return std::static_pointer_cast<KMergeNode>(levels.back().front().node);
}

int PeakLiveTextures(bool breadthFirst, int leaves) {
  KGraph graph;
  graph.SetBaseResolution({4, 4});
  std::vector<std::shared_ptr<KAbstractTextureNode>> nodes;
  auto root = BuildFanIn(graph, leaves, breadthFirst, nodes);
  const int before = Engine::Texture::LiveGpuTextureCount();
  int peak = 0;
  auto observer =
      KAbstractTextureNode::ExecutionObservers::Make([&](KAbstractTextureNode&, const KExecutionMetadata&) {
        peak = std::max(peak, Engine::Texture::LiveGpuTextureCount() - before);
      });
  KAbstractTextureNode::OnAfterExecuting().Add(observer);
  graph.ExecuteForResults({root->GUID()});
  KAbstractTextureNode::OnAfterExecuting().Remove(observer);
  EXPECT_NE(graph.GetRT(root->Out()), nullptr);
  EXPECT_EQ(root->runs, 1);
  graph.CleanUp();
  Engine::EndOfFrame();
  return peak;
}

TEST(KRunOrder, AFanInHoldsFewTexturesWhateverOrderTheFileListsItsNodesIn) {
  // 1,000 leaves: in file order the breadth-first listing would hold 500 textures at once.
  const int depthFirst = PeakLiveTextures(false, 1000);
  const int breadthFirst = PeakLiveTextures(true, 1000);
  EXPECT_LE(depthFirst, 14) << "about one texture per level of the tree";
  EXPECT_EQ(breadthFirst, depthFirst);
}

TEST(KRunOrder, TheBranchNeedingMoreTexturesRunsFirst) {
  // root = Merge(A: a leaf, B: a tree of four leaves). Running the leaf first would hold its texture
  // through the whole tree (peak 4); running the tree first needs 3 at its peak, then the leaf.
  KGraph graph;
  graph.SetBaseResolution({4, 4});
  auto root = AddNode<KMergeNode>(graph);
  auto single = AddNode(graph, "single");
  std::vector<std::shared_ptr<KAbstractTextureNode>> subtree;
  auto tree = BuildFanIn(graph, 4, true, subtree);
  Link(graph, single->Out(), root->A());
  Link(graph, tree->Out(), root->B());
  std::vector<std::string> journal;
  single->journal = &journal;
  for (const auto& node : subtree)
    if (auto probe = std::dynamic_pointer_cast<KProbeNode>(node)) probe->journal = &journal;
  graph.ExecuteForResults({root->GUID()});
  ASSERT_EQ(journal.size(), 10u);
  EXPECT_EQ(journal[8], "start single") << "the single leaf runs after the four-leaf tree";
  graph.CleanUp();
  Engine::EndOfFrame();
}

}  // namespace
