/*
 * Two node kinds that serve the layout of a graph are checked here: reroutes, which pass a texture
 * on, and frames, which only hold fields for display. A reroute must hand on its source's own
 * texture without drawing, also when textures are recycled during a run and when its source is
 * missing or removed. A frame must survive storing and loading, and take part in a run without
 * getting a target. Pictures are compared exactly with those of graphs that have no reroute.
 */
#include <gtest/gtest.h>

#include "NodeTestSupport.h"
#include "graph/KGraphFile.h"
#include "nodes/blend/KBlendNode.h"
#include "nodes/layout/KFrameNode.h"
#include "nodes/layout/KRerouteNode.h"
#include "nodes/noise/KPerlinNoiseNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/patterns/KCheckerboardNode.h"
#include "nodes/tone/KInvertNode.h"

namespace KilnTest {
namespace {

using Engine::Color;

/// A source feeding an Invert through `reroutes` Reroute nodes in a row (none: the direct link).
struct Chain {
  std::shared_ptr<KGraph> graph;
  std::shared_ptr<KAbstractTextureNode> source;
  std::vector<std::shared_ptr<KRerouteNode>> reroutes;
  std::shared_ptr<KInvertNode> invert;

  // The parameter hides the member of the same name, hence `this->reroutes` below.
  Chain(bool high, bool graySource, int reroutes) : graph(MakeGraph(high, 16, 8)) {
    // One source has a Gray output and the other an RGBA one, to show that a reroute takes on
    // either type.
    if (graySource)
      source = Add<KPerlinNoiseNode>(*graph);
    else
      source = Add<KCheckerboardNode>(*graph);
    // `from` and `out` mark the end of the chain so far and move on with each reroute. Three
    // reroutes make four links; with none the loop is skipped and the source is linked straight to
    // the Invert.
    const KAbstractTextureNode* from = source.get();
    const KSlot* out = source->GetMainOutputSlot().get();
    for (int i = 0; i < reroutes; ++i) {
      auto reroute = Add<KRerouteNode>(*graph);
      Link(*graph, *from, *out, *reroute, *reroute->inputSlot);
      from = reroute.get();
      out = reroute->outputSlot.get();
      this->reroutes.push_back(reroute);
    }
    invert = Add<KInvertNode>(*graph);
    Link(*graph, *from, *out, *invert, *invert->inputSlot);
  }

  // The graph must have been executed first, as this reads the Invert's target.
  std::vector<Color> Result() const { return ReadBack(graph->GetMainRT(invert->GUID()))->GetPixels(); }
};

TEST(LayoutNodesTest, AReroutedPictureIsTheDirectOneAndTheRerouteDrawsNothing) {
  for (bool high : {false, true})
    for (bool gray : {false, true}) {
      SCOPED_TRACE(std::string(high ? "high" : "low") + (gray ? ", gray source" : ", colour source"));
      Chain direct(high, gray, 0);
      direct.graph->Execute();
      const auto expected = direct.Result();
      // One reroute reads from a drawing node, while in a row of three the later ones read from
      // another reroute and have to follow the links further back.
      for (int reroutes : {1, 3}) {
        Chain rerouted(high, gray, reroutes);
        rerouted.graph->Execute();
        EXPECT_EQ(rerouted.Result(), expected) << reroutes << " reroutes";
        const auto sourceTexture = rerouted.graph->GetMainRT(rerouted.source->GUID());
        for (const auto& reroute : rerouted.reroutes) {
          // Pointers are compared, so equal pixels in a second texture would not pass.
          EXPECT_EQ(rerouted.graph->GetMainRT(reroute->GUID()), sourceTexture) << "carried, not copied";
          EXPECT_EQ(reroute->outputSlot->DataType(), gray ? KSlotDataType::Gray : KSlotDataType::RGBA);
        }
        // The pool lists the targets by the slot that owns them. The lookup above worked although
        // the first reroute has no entry here, so it must lead back to the source.
        for (const auto& [slot, texture] : rerouted.graph->RtPool())
          EXPECT_NE(slot.nodeGuid, rerouted.reroutes.front()->GUID()) << "a reroute has no target";
        Engine::EndOfFrame();
      }
    }
}

// A run for results hands textures back as soon as their last reader is done; the source's texture
// must outlive the reroute's readers, though the source's only direct reader is the reroute.
TEST(LayoutNodesTest, ARunForResultsKeepsARerouteSourceUntilItsReadersHaveRun) {
  // A fresh graph each time, so that no node finds its own target of an earlier run.
  const auto build = [](bool rerouted) {
    auto graph = MakeGraph(false, 16, 8);
    auto background = Add<KCheckerboardNode>(*graph);
    auto blend = Add<KBlendNode>(*graph);
    // Add makes both inputs count. If the background's texture were reused too early, the
    // foreground would be drawn into it and the blend would add 0.1 to 0.1, a flat picture in
    // place of a checkerboard raised by 0.1.
    blend->SetColorBlendMode(KBlendNode::KBlendModeParameter(KBlendNode::KBlendMode::Add));
    if (rerouted) {
      auto reroute = Add<KRerouteNode>(*graph);
      Link(*graph, *background, *background->outputSlot, *reroute, *reroute->inputSlot);
      Link(*graph, *reroute, *reroute->outputSlot, *blend, *blend->backgroundSlot);
    } else {
      Link(*graph, *background, *background->outputSlot, *blend, *blend->backgroundSlot);
    }
    // Drawn after the background's chain and before the blend: it takes whatever target is free.
    auto foreground = SolidColor(*graph, Color(0.1f, 0.1f, 0.1f, 1));
    Link(*graph, *foreground, *foreground->outputSlot, *blend, *blend->foregroundSlot);
    return std::pair{graph, blend};
  };
  // The expected picture comes from a full run of the direct graph.
  auto [reference, referenceBlend] = build(false);
  reference->Execute();
  const auto expected = ReadBack(reference->GetMainRT(referenceBlend->GUID()))->GetPixels();
  // The direct graph is run for results too, which tells a general error in handing back textures
  // from one that concerns reroutes.
  for (bool rerouted : {false, true}) {
    SCOPED_TRACE(rerouted ? "rerouted" : "direct");
    auto [graph, blend] = build(rerouted);
    graph->ExecuteForResults({blend->GUID()});
    EXPECT_EQ(ReadBack(graph->GetMainRT(blend->GUID()))->GetPixels(), expected);
    Engine::EndOfFrame();
  }
}

TEST(LayoutNodesTest, AnUnlinkedRerouteCarriesNothingAndAGoneSourceLeavesItEmpty) {
  auto graph = MakeGraph(false);
  auto reroute = Add<KRerouteNode>(*graph);
  auto invert = Add<KInvertNode>(*graph);
  // The reroute's output is linked but its input is not, so the Invert is linked to a node that
  // has nothing to give.
  Link(*graph, *reroute, *reroute->outputSlot, *invert, *invert->inputSlot);
  graph->Execute();
  EXPECT_EQ(graph->GetMainRT(reroute->GUID()), nullptr);
  // The Invert still gets its target: an empty input does not stop a node from drawing.
  EXPECT_NE(graph->GetMainRT(invert->GUID()), nullptr);

  auto source = SolidColor(*graph);
  Link(*graph, *source, *source->outputSlot, *reroute, *reroute->inputSlot);
  graph->Execute();
  ASSERT_NE(graph->GetMainRT(reroute->GUID()), nullptr);
  graph->GraphData()->RemoveNodes({source->GUID()});
  // The release takes effect at the end of the frame. From here on the reroute must answer null
  // and not hand out the texture it carried before.
  Engine::EndOfFrame();
  EXPECT_EQ(graph->GetMainRT(reroute->GUID()), nullptr) << "the source's texture is released";
  graph->CleanUp();
  EXPECT_EQ(graph->GetMainRT(reroute->GUID()), nullptr);
}

TEST(LayoutNodesTest, AFrameIsStoredWithItsFieldsAndRunsAsANoOpWithNoTarget) {
  auto graph = MakeGraph(true);
  auto frame = Add<KFrameNode>(*graph);
  frame->Title().value = "Bricks";
  frame->Color().value = Color(0.8f, 0.2f, 0.1f, 0.5f);
  // A height of 5 is too small, and the setter raises it to 40 while the width of 640 is kept.
  frame->SetSize(KVector2Parameter(Engine::Vector2(640, 5)));
  // The bar and the line break check that such characters come back unchanged from the stored
  // text.
  frame->Text().value = "Mortar | height\nsecond line";
  frame->SetDrawState({Engine::Rect(120, -40, 640, 40)});
  auto source = SolidColor(*graph);
  auto reroute = Add<KRerouteNode>(*graph);
  Link(*graph, *source, *source->outputSlot, *reroute, *reroute->inputSlot);
  EXPECT_EQ(frame->Size().value, Engine::Vector2(640, 40)) << "the setter keeps a frame big enough to grab";

  KGraph loaded;
  KGraphFile::Parse(KGraphFile::Store(*graph), "framed.kiln", loaded);
  // The frame, the source and the reroute.
  ASSERT_EQ(loaded.GraphData()->Nodes().size(), 3u);
  auto storedFrame = std::dynamic_pointer_cast<KFrameNode>(loaded.GraphData()->GetNodeByGUID(frame->GUID()));
  ASSERT_NE(storedFrame, nullptr);
  EXPECT_EQ(storedFrame->Title().value, "Bricks");
  EXPECT_EQ(storedFrame->Color().value, Color(0.8f, 0.2f, 0.1f, 0.5f));
  EXPECT_EQ(storedFrame->Size().value, Engine::Vector2(640, 40));
  EXPECT_EQ(storedFrame->Text().value, "Mortar | height\nsecond line");
  EXPECT_EQ(storedFrame->DrawState().position, frame->DrawState().position);
  EXPECT_TRUE(storedFrame->Slots().empty());
  EXPECT_EQ(loaded.GraphData()->Edges().size(), 1u);
  // Storing the loaded graph again gives the same text, so nothing was lost or altered on the way.
  EXPECT_EQ(KGraphFile::Store(loaded), KGraphFile::Store(*graph));

  std::vector<KExecutionMetadata> seen;
  // The event keeps shared pointers to callbacks; this one is held in a variable because the same
  // pointer is needed to remove it. The element type saves spelling out the function's signature.
  auto observer = std::make_shared<const KAbstractTextureNode::NodeExecutionCallback::element_type>(
      [&](KAbstractTextureNode& node, const KExecutionMetadata& metadata) {
        if (node.GUID() == frame->GUID()) seen.push_back(metadata);
      });
  // The event is static and reports nodes of every graph, which is why the callback filters by
  // GUID.
  KAbstractTextureNode::OnAfterExecuting().Add(observer);
  graph->Execute();
  // Removal comes before the assertions, as a failed ASSERT returns at once and would leave a
  // callback that refers to this test's dead locals.
  KAbstractTextureNode::OnAfterExecuting().Remove(observer);
  ASSERT_EQ(seen.size(), 1u);
  // The frame is reported once like other nodes, but with an empty resolution because it draws
  // nothing.
  EXPECT_EQ(seen[0].resolution, Engine::Vector2Int(0, 0));
  EXPECT_EQ(graph->GetMainRT(frame->GUID()), nullptr);
  for (const auto& [slot, texture] : graph->RtPool()) EXPECT_NE(slot.nodeGuid, frame->GUID());
  // Asking for a reroute as the result must keep its source's texture, since the reroute has none
  // of its own.
  graph->ExecuteForResults({reroute->GUID()});
  EXPECT_NE(graph->GetMainRT(reroute->GUID()), nullptr);
}

}  // namespace
}  // namespace KilnTest
