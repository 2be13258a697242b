#include <gtest/gtest.h>

#include "NodeTestSupport.h"
#include "engine/gpu/Texture.h"
#include "nodes/KGraphHost.h"
#include "nodes/channels/KRgbaSplitNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/tone/KInvertNode.h"

namespace KilnTest {
namespace {

using Engine::Color;

/// Solid Color, then `length` Inverts, then an Output.
struct Chain {
  std::shared_ptr<KGraph> graph = MakeGraph(false, 16, 16);
  std::shared_ptr<KOutputNode> output = Add<KOutputNode>(*graph);
  std::vector<std::shared_ptr<KInvertNode>> inverts;

  explicit Chain(int length) {
    std::shared_ptr<KAbstractTextureNode> last = SolidColor(*graph);
    std::shared_ptr<KSlot> lastSlot = last->GetMainOutputSlot();
    for (int i = 0; i < length; ++i) {
      inverts.push_back(Add<KInvertNode>(*graph));
      Link(*graph, *last, *lastSlot, *inverts.back(), *inverts.back()->inputSlot);
      last = inverts.back();
      lastSlot = inverts.back()->outputSlot;
    }
    Link(*graph, *last, *lastSlot, *output, *output->inputSlot);
  }
};

TEST(ResultsRunTest, AChainDrawsIntoAFewReusedTextures) {
  Chain chain(20);
  const int before = Engine::Texture::LiveGpuTextureCount();
  chain.graph->ExecuteForResults({chain.output->GUID()});
  // Two textures take turns along the chain; the output keeps its own.
  EXPECT_LE(Engine::Texture::LiveGpuTextureCount() - before, 3 + 1);
  const auto result = chain.graph->GetMainRT(chain.output->GUID());
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(PixelNear(*ReadBack(result), 3, 3, kColor, Tolerance(false)));  // an even number of Inverts
  EXPECT_EQ(chain.graph->GetMainRT(chain.inverts[5]->GUID()), nullptr);
  // What was handed back goes when the host says it is done for now; the result stays.
  chain.graph->ReleaseSpareTargets();
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount() - before, 1) << "the Output's alone";
  EXPECT_TRUE(PixelNear(*ReadBack(result), 3, 3, kColor, Tolerance(false)));

  // Once warm (the first run's output took a texture the chain had handed back), a run for results
  // makes nothing new.
  chain.graph->ExecuteForResults({chain.output->GUID()});
  const int warm = Engine::Texture::LiveGpuTextureCount();
  chain.graph->ExecuteForResults({chain.output->GUID()});
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), warm);

  // A plain execution keeps every slot's texture, as before.
  chain.graph->Execute();
  for (const auto& invert : chain.inverts) EXPECT_NE(chain.graph->GetMainRT(invert->GUID()), nullptr);
  chain.graph->CleanUp();
  Engine::EndOfFrame();
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), before);
}

TEST(ResultsRunTest, AnIntermediateThatFeedsSeveralNodesLivesUntilTheLastHasRun) {
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "high precision" : "normal precision");
    // solid -> invert -> {invert2 -> outA, outB}, and invert also feeds outC directly: invert's
    // texture must survive invert2, outB and outC, in whatever order the list runs them.
    auto graph = MakeGraph(high, 8, 8);
    auto outA = Add<KOutputNode>(*graph);
    auto outB = Add<KOutputNode>(*graph);
    auto invert2 = Add<KInvertNode>(*graph);
    auto solid = SolidColor(*graph);
    auto invert = Add<KInvertNode>(*graph);
    auto outC = Add<KOutputNode>(*graph);
    Link(*graph, *solid, *solid->outputSlot, *invert, *invert->inputSlot);
    Link(*graph, *invert, *invert->outputSlot, *invert2, *invert2->inputSlot);
    Link(*graph, *invert2, *invert2->outputSlot, *outA, *outA->inputSlot);
    Link(*graph, *invert, *invert->outputSlot, *outB, *outB->inputSlot);
    Link(*graph, *invert, *invert->outputSlot, *outC, *outC->inputSlot);
    graph->ExecuteForResults({outA->GUID(), outB->GUID(), outC->GUID()});
    const Color inverted(1 - kColor.r, 1 - kColor.g, 1 - kColor.b, kColor.a);
    EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(outA->GUID())), 1, 1, kColor, Tolerance(high)));
    EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(outB->GUID())), 1, 1, inverted, Tolerance(high)));
    EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(outC->GUID())), 1, 1, inverted, Tolerance(high)));
    graph->CleanUp();
    Engine::EndOfFrame();
  }
}

TEST(ResultsRunTest, OutputsNothingReadsAreHandedBackAsSoonAsTheyAreDrawn) {
  // Of a split's four channels only red is read: the other three go back at once, and an Output
  // drawn after the split takes one of them.
  auto graph = MakeGraph(false, 8, 8);
  auto solid = SolidColor(*graph);
  auto split = Add<KRgbaSplitNode>(*graph);
  auto output = Add<KOutputNode>(*graph);
  Link(*graph, *solid, *solid->outputSlot, *split, *split->rgbaSlot);
  Link(*graph, *split, *split->redSlot, *output, *output->inputSlot);
  const int before = Engine::Texture::LiveGpuTextureCount();
  graph->ExecuteForResults({output->GUID()});
  for (const auto& unread : {split->greenSlot, split->blueSlot, split->alphaSlot})
    EXPECT_EQ(graph->GetRT(KSlotReference::Create(split->GUID(), unread->Id())), nullptr) << unread->Name();
  EXPECT_TRUE(PixelNear(*ReadBack(graph->GetMainRT(output->GUID())), 1, 1,
                        Color(kColor.r, kColor.r, kColor.r, 1), Tolerance(false)));
  graph->ReleaseSpareTargets();
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount() - before, 1) << "the Output's alone";
  graph->CleanUp();
  Engine::EndOfFrame();
}

TEST(ResultsRunTest, AResultNodeFeedingOthersKeepsItsTexture) {
  Chain chain(2);
  auto after = Add<KInvertNode>(*chain.graph);
  Link(*chain.graph, *chain.output, *chain.output->outputSlot, *after, *after->inputSlot);
  chain.graph->ExecuteForResults({chain.output->GUID(), after->GUID()});
  EXPECT_TRUE(
      PixelNear(*ReadBack(chain.graph->GetMainRT(chain.output->GUID())), 0, 0, kColor, Tolerance(false)));
  chain.graph->CleanUp();
  Engine::EndOfFrame();
}

}  // namespace
}  // namespace KilnTest
