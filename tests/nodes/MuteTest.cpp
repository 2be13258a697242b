/*
 * Checks that a muted node hands its input on to its readers without drawing, and that the flag
 * can be cleared, refused and stored. The drawing tests build a chain of source, muted node and
 * reader, run the graph, and read back the reader's pixels. The reference picture comes from the
 * same chain with the middle node taken out. The other tests cover kinds with nothing suitable to
 * hand on, and the round trip of mute and label through KGraphFile. Pixels come from the last run,
 * so each change to a node needs another run before the comparison.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NodeTestSupport.h"
#include "engine/Exceptions.h"
#include "graph/KGraphFile.h"
#include "nodes/channels/KRgbaSplitNode.h"
#include "nodes/noise/KPerlinNoiseNode.h"
#include "nodes/patterns/KCheckerboardNode.h"
#include "nodes/tone/KGrayscaleNode.h"
#include "nodes/tone/KInvertNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using ::testing::HasSubstr;

/// source -> Invert (the node that gets muted) -> Invert (the reader, which draws per pixel, so a
/// run for results would join its draw with its input's).
struct MutedChain {
  std::shared_ptr<KGraph> graph;
  std::shared_ptr<KAbstractTextureNode> source;
  std::shared_ptr<KInvertNode> muted, reader;

  MutedChain(bool high, bool graySource) : graph(MakeGraph(high, 16, 8)) {
    // The noise gives Gray while Invert gives RGBA, so with a gray source muting also changes the
    // type on the muted node's output slot.
    if (graySource)
      source = Add<KPerlinNoiseNode>(*graph);
    else
      source = Add<KCheckerboardNode>(*graph);
    muted = Add<KInvertNode>(*graph);
    reader = Add<KInvertNode>(*graph);
    Link(*graph, *source, *source->GetMainOutputSlot(), *muted, *muted->inputSlot);
    Link(*graph, *muted, *muted->outputSlot, *reader, *reader->inputSlot);
  }
  std::vector<Color> Result() const { return ReadBack(graph->GetMainRT(reader->GUID()))->GetPixels(); }
};

/// What the reader draws straight from the source: what it must draw through a muted node.
std::vector<Color> Direct(bool high, bool graySource) {
  MutedChain chain(high, graySource);
  // Taking the node out of an identical chain keeps source and reader set up just as in the muted
  // graph, so the pixels can be compared with no tolerance.
  chain.graph->GraphData()->RemoveNodes({chain.muted->GUID()});
  Link(*chain.graph, *chain.source, *chain.source->GetMainOutputSlot(), *chain.reader,
       *chain.reader->inputSlot);
  chain.graph->Execute();
  return chain.Result();
}

TEST(MuteTest, AMutedNodeHandsItsInputOnWithNoTargetInEveryKindOfRun) {
  // The first run covers the whole graph and ExecuteAt names the muted node, while the last two
  // ask for the reader, so the muted node is only met on the way to it.
  const std::vector<std::pair<const char*, void (*)(MutedChain&)>> runs = {
      {"Execute", [](MutedChain& c) { c.graph->Execute(); }},
      {"ExecuteAt", [](MutedChain& c) { c.graph->ExecuteAt(c.muted->GUID()); }},
      {"ExecuteForResults", [](MutedChain& c) { c.graph->ExecuteForResults({c.reader->GUID()}); }},
      {"ExecuteFor", [](MutedChain& c) { c.graph->ExecuteFor({c.reader->GUID()}); }},
  };
  for (bool high : {false, true})
    for (bool gray : {false, true}) {
      const auto expected = Direct(high, gray);
      for (const auto& [name, run] : runs) {
        SCOPED_TRACE(std::string(name) + (high ? ", high" : ", low") +
                     (gray ? ", gray source" : ", colour source"));
        MutedChain chain(high, gray);
        chain.graph->Execute();  // unmuted first: the node has a target that muting must let go
        chain.muted->SetMuted(true);
        run(chain);
        EXPECT_EQ(chain.Result(), expected);
        // Only after these two runs is the muted node's main target looked up; it must be the very
        // object the source drew into.
        if (std::string(name) == "Execute" || std::string(name) == "ExecuteAt")
          EXPECT_EQ(chain.graph->GetMainRT(chain.muted->GUID()), chain.graph->GetMainRT(chain.source->GUID()))
              << "carried, not copied";
        for (const auto& [slot, texture] : chain.graph->RtPool())
          EXPECT_NE(slot.nodeGuid, chain.muted->GUID()) << "a muted node has no target";
        Engine::EndOfFrame();
      }
    }
}

TEST(MuteTest, UnmutingDrawsAgainInTheNodesOwnFormat) {
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "high" : "low");
    MutedChain chain(high, true);
    chain.graph->Execute();
    // Kept from before muting, so that the last check shows the mute leaving no trace in the
    // reader.
    const auto unmuted = chain.Result();
    chain.muted->SetMuted(true);
    chain.graph->ExecuteAt(chain.muted->GUID());
    EXPECT_EQ(chain.muted->outputSlot->DataType(), KSlotDataType::Gray) << "it carries the noise's Gray";
    chain.muted->SetMuted(false);
    chain.graph->ExecuteAt(chain.muted->GUID());
    EXPECT_EQ(chain.muted->outputSlot->DataType(), KSlotDataType::RGBA);
    const auto target = chain.graph->GetMainRT(chain.muted->GUID());
    ASSERT_NE(target, nullptr);
    // These are the four-channel formats of Invert's own RGBA output, not the single-channel ones
    // that the noise's Gray would bring.
    EXPECT_EQ(target->Format(),
              high ? Engine::RenderTextureFormat::ARGBFloat : Engine::RenderTextureFormat::ARGB32);
    EXPECT_EQ(chain.Result(), unmuted);
  }
}

TEST(MuteTest, ANodeWithNothingToHandOnIsRefusedMutingAndAStoredMuteOfOneFailsTheRun) {
  auto graph = MakeGraph(false);
  const std::vector<std::pair<std::shared_ptr<KAbstractTextureNode>, const char*>> refused = {
      {SolidColor(*graph), "A Solid Color node cannot be muted: it has no input to hand on."},
      {Add<KGrayscaleNode>(*graph),
       "A Grayscale node cannot be muted: its input 'Color' takes RGBA and its output 'Gray' gives Gray."},
      {Add<KRgbaSplitNode>(*graph), "cannot be muted: its input"},
  };
  for (const auto& [node, message] : refused) {
    SCOPED_TRACE(node->Descriptor().title);
    EXPECT_THAT(node->MuteRefusal(), HasSubstr(message));
    // Caught by hand, because the message must also equal what MuteRefusal gives without trying.
    try {
      node->SetMuted(true);
      ADD_FAILURE() << "muted";
    } catch (const Engine::InvalidOperationException& e) {
      EXPECT_EQ(e.what(), node->MuteRefusal());
    }
    EXPECT_FALSE(node->Muted());
    // Clearing the flag must be accepted even on a node that refuses to have it set.
    node->SetMuted(false);
  }

  // A hand-edited file may mute one anyway: it loads as written, and the run says why it stops.
  auto color = SolidColor(*graph);
  // Reading stored state does not go through the refusal in SetMuted, so the flag sticks here.
  color->ReadStored({{"drawState", {{"muted", true}}}});
  const std::string text = KGraphFile::Store(*graph);
  KGraph loaded;
  KGraphFile::Parse(text, "muted-color.kiln", loaded);
  ASSERT_TRUE(loaded.GraphData()->GetNodeByGUID(color->GUID())->Muted());
  EXPECT_EQ(KGraphFile::Store(loaded), text);
  try {
    loaded.Execute();
    ADD_FAILURE() << "ran";
  } catch (const Engine::InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "A Solid Color node cannot be muted: it has no input to hand on.");
  }
}

TEST(MuteTest, MuteAndLabelAreStoredOnlyWhenSetAndSurviveAStoreAndLoad) {
  MutedChain chain(true, false);
  // The baseline for the last check: a flag or label that was set and cleared must store like one
  // never set.
  const std::string plain = KGraphFile::Store(*chain.graph);
  EXPECT_EQ(plain.find("muted"), std::string::npos);
  EXPECT_EQ(plain.find("label"), std::string::npos);

  chain.muted->SetMuted(true);
  // The quotes inside the label must survive being written to text and parsed again.
  chain.muted->SetLabel("Dark \"mortar\"");
  const std::string marked = KGraphFile::Store(*chain.graph);
  KGraph loaded;
  KGraphFile::Parse(marked, "marked.kiln", loaded);
  const auto node = loaded.GraphData()->GetNodeByGUID(chain.muted->GUID());
  EXPECT_TRUE(node->Muted());
  EXPECT_EQ(node->Label(), "Dark \"mortar\"");
  EXPECT_FALSE(loaded.GraphData()->GetNodeByGUID(chain.reader->GUID())->Muted());
  EXPECT_EQ(KGraphFile::Store(loaded), marked);

  chain.muted->SetMuted(false);
  chain.muted->SetLabel("");
  EXPECT_EQ(KGraphFile::Store(*chain.graph), plain);
}

}  // namespace
}  // namespace KilnTest
