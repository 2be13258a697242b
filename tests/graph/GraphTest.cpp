/*
 * Checks how a graph sizes, formats, pools and frees the textures its nodes render into, and which
 * nodes a full or partial run executes. The tests build a small graph, run it, then compare the
 * texture pooled for a slot and the run counters kept by the nodes. Texture release is checked in
 * two steps: the GPU memory is gone at once, and the object is seen dead after Engine::EndOfFrame.
 * The live texture count and the node observers are reached through classes, not through one
 * graph, so tests compare counts against a baseline and take their node observer off again.
 */
#include <gtest/gtest.h>

#include "TestNodes.h"
#include "graph/KConst.h"
#include "graph/KVersionInfo.h"

namespace {

using namespace KilnTest;
using Engine::RenderTextureFormat;
using Engine::Vector2Int;

// Returns the message of the std::exception that f throws, so that tests can compare its exact
// text. If f returns normally, the marker text makes the missing exception show up as an ordinary
// mismatch.
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(KGraph, StartsWithTheResetDefaults) {
  KGraph graph;
  EXPECT_EQ(graph.BaseResolution(), Vector2Int(512, 512));
  EXPECT_TRUE(graph.UseHighPrecision());
  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(graph.GraphData(), nullptr);
  EXPECT_EQ(graph.GraphData()->Owner(), &graph);
  EXPECT_TRUE(graph.RtPool().empty());
}

TEST(KGraph, BaseResolutionSetterClampsEachSide) {
  struct Case {
    Vector2Int set, expected;
  };
  // The sides are limited independently to 1 through 4096. In the first case 0 rises to 1 while
  // 5000 drops to 4096, and 300 x 200 passes unchanged.
  for (Case c : {Case{{0, 5000}, {1, 4096}}, Case{{300, 200}, {300, 200}}, Case{{-7, 4096}, {1, 4096}},
                 Case{{4097, 1}, {4096, 1}}}) {
    KGraph graph;
    graph.SetBaseResolution(c.set);
    EXPECT_EQ(graph.BaseResolution(), c.expected) << c.set.x << "x" << c.set.y;
  }
}

TEST(KGraph, AnEmptyGraphRunsNothingButCallsBack) {
  KGraph graph;
  std::vector<KGraph*> called;
  // Storing the pointer checks two things at once: the callback came exactly once, and it was
  // given this very graph.
  graph.OnAfterExecuting().Add(KGraph::ExecutionObservers::Make([&](KGraph& g) { called.push_back(&g); }));
  graph.Execute();
  EXPECT_EQ(called, (std::vector<KGraph*>{&graph}));
}

TEST(KGraph, PooledTexturesHaveTheGraphsSizeTheTablesFormatAndTheSlotsName) {
  struct Case {
    bool highPrecision;
    KSlotDataType dataType;
    RenderTextureFormat format;
  };
  // Crosses both precisions with both data types, since the format depends on the pair: Gray gives
  // R8 or RFloat, RGBA gives ARGB32 or ARGBFloat.
  for (Case c : {Case{false, KSlotDataType::RGBA, RenderTextureFormat::ARGB32},
                 Case{false, KSlotDataType::Gray, RenderTextureFormat::R8},
                 Case{true, KSlotDataType::RGBA, RenderTextureFormat::ARGBFloat},
                 Case{true, KSlotDataType::Gray, RenderTextureFormat::RFloat}}) {
    KGraph graph;
    graph.SetBaseResolution({48, 20});
    graph.SetUseHighPrecision(c.highPrecision);
    // No node with this GUID is in the graph, so the request has to work from the slot reference
    // alone. The GUID is fixed so that the texture's name can be spelled out below.
    const auto slot = KSlotReference::Create(Engine::Guid::Parse("6f1c2a3e-5b7d-4c8e-9a0b-1c2d3e4f5a6b"), 0);
    KRenderTextureRequest request;
    request.SetDataType(c.dataType);
    auto texture = graph.RequestTargetRT(slot, request);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 48);
    EXPECT_EQ(texture->Height(), 20);
    EXPECT_EQ(texture->Format(), c.format);
    EXPECT_EQ(texture->WrapMode(), Engine::TextureWrapMode::Clamp);
    // The name is the GUID's text, a line break and the slot number 0 passed to Create.
    EXPECT_EQ(texture->Name(), "6f1c2a3e-5b7d-4c8e-9a0b-1c2d3e4f5a6b\n0");
    EXPECT_EQ(graph.GetRT(slot), texture);
  }
}

TEST(KGraph, PooledTexturesAreRecreatedOnlyWhenSizeOrPrecisionChange) {
  KGraph graph;
  graph.SetBaseResolution({16, 16});
  auto gray = AddNode<KGraySourceNode>(graph);
  graph.Execute();
  auto first = graph.GetRT(gray->Out());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsCreated());
  // Baseline taken once the single pooled texture exists. The count must come back to it after
  // each replacement, which shows that the old memory was released and not merely dropped from the
  // pool.
  const int live = Engine::Texture::LiveGpuTextureCount();

  graph.Execute();
  EXPECT_EQ(graph.GetRT(gray->Out()), first);
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), live);

  // Turns the Gray format from RFloat into R8, so the pooled texture no longer fits the request
  // and the next run replaces it.
  graph.SetUseHighPrecision(false);
  graph.Execute();
  auto eightBit = graph.GetRT(gray->Out());
  EXPECT_NE(eightBit, first);
  EXPECT_EQ(eightBit->Format(), RenderTextureFormat::R8);
  EXPECT_FALSE(first->IsCreated()) << "the replaced texture's memory is released at once";
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), live);
  Engine::EndOfFrame();
  EXPECT_FALSE(Engine::Object::IsAlive(first));

  graph.SetUseHighPrecision(true);
  graph.Execute();
  auto floatAgain = graph.GetRT(gray->Out());
  EXPECT_EQ(floatAgain->Format(), RenderTextureFormat::RFloat);
  Engine::EndOfFrame();
  EXPECT_FALSE(Engine::Object::IsAlive(eightBit));

  // The width alone changes, from 16 to 32, and that is enough to force a new texture.
  graph.SetBaseResolution({32, 16});
  graph.Execute();
  EXPECT_NE(graph.GetRT(gray->Out()), floatAgain);
  EXPECT_EQ(graph.GetRT(gray->Out())->Width(), 32);
  // Three replacements later the slot still has one entry, so a new texture takes the place of the
  // old one.
  EXPECT_EQ(graph.RtPool().size(), 1u);
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), live);
}

TEST(KGraph, CleanUpReleasesTexturesAndTheNextRequestMakesNewOnes) {
  KGraph graph;
  graph.SetBaseResolution({8, 8});
  auto a = AddNode(graph), b = AddNode(graph);
  graph.Execute();
  auto textureA = graph.GetRT(a->Out()), textureB = graph.GetRT(b->Out());

  // With a GUID the clean-up is limited to that node: b's texture must survive it, and goes with
  // the call without arguments further down.
  graph.CleanUp(a->GUID());
  EXPECT_EQ(graph.GetRT(a->Out()), nullptr);
  EXPECT_FALSE(textureA->IsCreated());
  Engine::EndOfFrame();
  EXPECT_FALSE(Engine::Object::IsAlive(textureA));
  EXPECT_EQ(graph.GetRT(b->Out()), textureB);

  graph.CleanUp();
  EXPECT_EQ(graph.GetRT(b->Out()), nullptr);
  EXPECT_EQ(graph.GetMainRT(b->GUID()), nullptr);
  EXPECT_EQ(graph.RtPool().size(), 2u) << "entries stay, their textures count as absent";

  graph.Execute();
  ASSERT_NE(graph.GetRT(b->Out()), nullptr);
  EXPECT_NE(graph.GetRT(b->Out()), textureB);
  EXPECT_EQ(graph.GetMainRT(b->GUID()), graph.GetRT(b->Out()));
}

TEST(KGraph, RemovingANodeReleasesItsTextures) {
  KGraph graph;
  graph.SetBaseResolution({8, 8});
  auto a = AddNode(graph), b = AddNode(graph);
  graph.Execute();
  auto texture = graph.GetRT(a->Out());
  // The removal goes through the graph data and no CleanUp call follows, so the graph itself has
  // to release the pooled texture, and do so before RemoveNodes returns.
  graph.GraphData()->RemoveNodes({a->GUID()});
  EXPECT_FALSE(texture->IsCreated());
  Engine::EndOfFrame();
  EXPECT_FALSE(Engine::Object::IsAlive(texture));
  EXPECT_EQ(graph.GetRT(a->Out()), nullptr);
  EXPECT_NE(graph.GetRT(b->Out()), nullptr);
}

TEST(KGraph, AStoredResolutionOutsideTheLimitsNeverReachesATexture) {
  KGraph graph;
  // Loading bypasses the clamp in SetBaseResolution, so the limits have to be applied again when a
  // texture is made: 0 becomes 1 and 100000 becomes 4096.
  graph.Load(Engine::Json::Parse(R"({"baseResolution":{"x":0,"y":100000}})"));
  EXPECT_EQ(graph.BaseResolution(), Vector2Int(0, 100000)) << "stored values are taken as stored";
  auto node = AddNode<KGraySourceNode>(graph);
  graph.SetUseHighPrecision(false);
  graph.Execute();
  auto texture = graph.GetRT(node->Out());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->Width(), 1);
  EXPECT_EQ(texture->Height(), 4096);
}

TEST(KGraph, SettingsChangedMidRunApplyFromTheNextRun) {
  // Both ways to start a run get the same check. The second names B alone, and A runs as well
  // because B's input depends on it.
  const std::function<void(KGraph&, const KProbeNode&)> runs[] = {
      [](KGraph& g, const KProbeNode&) { g.Execute(); },
      [](KGraph& g, const KProbeNode& last) { g.ExecuteForResults({last.GUID()}); },
  };
  for (const auto& run : runs) {
    KGraph graph;
    graph.SetBaseResolution({8, 8});
    auto a = AddNode(graph, "A"), b = AddNode(graph, "B");
    Link(graph, a->Out(), b->In());
    // Fires as soon as A has run, while B is still to come. B must nevertheless render at 8 x 8 in
    // ARGBFloat, so a run has to hold on to the settings it started with.
    auto observer =
        KAbstractTextureNode::ExecutionObservers::Make([&](KAbstractTextureNode&, const KExecutionMetadata&) {
          graph.SetBaseResolution({16, 4});
          graph.SetUseHighPrecision(false);
        });
    KAbstractTextureNode::OnAfterExecuting().Add(observer);
    run(graph, *b);
    // The observer captures this pass's graph by reference. Left on the class-wide list, it would
    // refer to a destroyed graph in the next pass, and it would also disturb the second run below.
    KAbstractTextureNode::OnAfterExecuting().Remove(observer);
    for (const auto& node : {a, b}) {
      EXPECT_EQ(node->lastTarget->Width(), 8) << node->label;
      EXPECT_EQ(node->lastTarget->Format(), RenderTextureFormat::ARGBFloat) << node->label;
    }
    EXPECT_EQ(graph.Targets().resolution, Vector2Int(16, 4));
    run(graph, *b);
    EXPECT_EQ(b->lastTarget->Width(), 16);
    EXPECT_EQ(b->lastTarget->Format(), RenderTextureFormat::ARGB32);
  }
}

TEST(KGraph, GetMainRTIsAbsentForUnknownOrNeverRunNodes) {
  KGraph graph;
  auto node = AddNode(graph);
  // A known node without a texture and a GUID that belongs to no node both give null, not an
  // exception.
  EXPECT_EQ(graph.GetMainRT(node->GUID()), nullptr);
  EXPECT_EQ(graph.GetMainRT(Engine::Guid::NewGuid()), nullptr);
}

TEST(KGraph, ExecuteRefusesLoopsAndDoubleInputsBeforeAnythingRuns) {
  KGraph graph;
  // The node called first stays outside the loop, so its run count of 0 shows that the check
  // precedes all execution.
  auto first = AddNode(graph), a = AddNode(graph), b = AddNode(graph);
  Link(graph, *a, *b);
  auto back = Link(graph, *b, *a);
  EXPECT_EQ(ErrorOf([&] { graph.Execute(); }), "The graph has connection loop. Abort execution!");
  EXPECT_EQ(first->runs, 0);

  graph.GraphData()->RemoveEdges({back->GUID()});
  // With the loop gone, b's input now has two edges, from a and from first. Link accepts the
  // second edge; it is Execute that refuses it.
  Link(graph, first->Out(), b->In());
  EXPECT_THROW(graph.Execute(), Engine::ArgumentException);
  EXPECT_EQ(first->runs + a->runs + b->runs, 0);
}

TEST(KGraph, ExecuteAtRunsTheNodeAndItsDownstreamOnly) {
  KGraph graph;
  auto up = AddNode(graph, "up"), start = AddNode(graph, "start"), down = AddNode(graph, "down"),
       aside = AddNode(graph, "aside");
  Link(graph, *up, *start);
  Link(graph, *start, *down);
  graph.Execute();
  auto upTexture = graph.GetRT(up->Out());

  int callbacks = 0;
  graph.OnAfterExecuting().Add(KGraph::ExecutionObservers::Make([&](KGraph&) { ++callbacks; }));
  // After the full run every count is 1. Start and down rise to 2, while up and aside stay at 1.
  graph.ExecuteAt(start->GUID());
  EXPECT_EQ(up->runs, 1);
  EXPECT_EQ(start->runs, 2);
  EXPECT_EQ(down->runs, 2);
  EXPECT_EQ(aside->runs, 1);
  EXPECT_EQ(start->lastInput, upTexture) << "a clean upstream node serves its earlier texture";
  EXPECT_EQ(callbacks, 1);

  graph.ExecuteAt(Engine::Guid::NewGuid());
  // One unknown GUID cancels the whole call, even though start is a valid node.
  graph.ExecuteAt({start->GUID(), Engine::Guid::NewGuid()});
  EXPECT_EQ(start->runs, 2);
  EXPECT_EQ(callbacks, 1) << "unknown GUIDs run nothing and call nothing";

  // An empty list is not treated like an unknown GUID: no node runs, yet the callback count goes
  // from 1 to 2.
  graph.ExecuteAt(std::vector<Engine::Guid>{});
  EXPECT_EQ(callbacks, 2);
  // Start is not named here but lies downstream of up, so it runs a third time.
  graph.ExecuteAt({aside->GUID(), up->GUID()});
  EXPECT_EQ(up->runs, 2);
  EXPECT_EQ(start->runs, 3);
  EXPECT_EQ(aside->runs, 2);
}

TEST(KGraph, ExecuteAtRefusesLoopsThroughOrDownstreamOfItsStartNodes) {
  KGraph graph;
  auto start = AddNode(graph), c = AddNode(graph);
  auto b = AddNode<KMergeNode>(graph);
  auto elsewhere1 = AddNode(graph), elsewhere2 = AddNode(graph);
  Link(graph, start->Out(), b->A());
  Link(graph, b->Out(), c->In());
  // Closes the loop b -> c -> b. Starting at b, a node on the loop, gives a message that names its
  // kind; starting at the node before it gives the general message.
  auto loop = Link(graph, c->Out(), b->B());
  Link(graph, *elsewhere1, *elsewhere2);
  Link(graph, *elsewhere2, *elsewhere1);

  EXPECT_EQ(ErrorOf([&] { graph.ExecuteAt(b->GUID()); }),
            "The graph has connection loop at KMergeNode. Abort execution!");
  EXPECT_EQ(ErrorOf([&] { graph.ExecuteAt(start->GUID()); }),
            "The graph has connection loop. Abort execution!");
  EXPECT_EQ(b->runs + c->runs + start->runs, 0);

  // The loop between the two elsewhere nodes stays in place for the last run, which does not touch
  // them.
  graph.GraphData()->RemoveEdges({loop->GUID()});
  graph.ExecuteAt(start->GUID());
  EXPECT_EQ(c->runs, 1) << "a loop the marked nodes cannot reach does not stop the run";
}

TEST(KVersionInfo, NamesTheProduct) {
  EXPECT_EQ(KVersionInfo::Code(), "0.3b");
  EXPECT_EQ(KVersionInfo::ProductNameAndVersion(), "Kiln v0.3b");
  EXPECT_EQ(KVersionInfo::ProductNameAndVersionShort(), "Kiln v0.3b");
  EXPECT_EQ(KConst::TEXTURE_SIZE_MAX, Vector2Int(4096, 4096));
}

}  // namespace
