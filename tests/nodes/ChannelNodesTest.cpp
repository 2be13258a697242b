/*
 * Checks the nodes that merge, split, shuffle and convert colour channels by comparing rendered
 * pixels with plain C++ formulas. The main test walks a table: an entry adds one node to a fresh
 * graph, links it to the pixel rows and returns its output slots with a formula for each. The
 * graph is then executed once and the target of each slot is compared, at 8 bits and in float. The
 * remaining tests cover what a table of colours doesn't show: the main slot of the splits, what is
 * bound to the material, unlinked inputs and stored numbers out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "PixelRows.h"
#include "engine/Exceptions.h"
#include "engine/gpu/Material.h"
#include "nodes/channels/KAlphaMergeNode.h"
#include "nodes/channels/KAlphaSplitNode.h"
#include "nodes/channels/KChannelsShuffleNode.h"
#include "nodes/channels/KColorspaceConversionNode.h"
#include "nodes/channels/KRgbaMergeNode.h"
#include "nodes/channels/KRgbaSplitNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::RenderTextureFormat;
using Source = KChannelsShuffleNode::KChannelSource;
using SourceParameter = KChannelsShuffleNode::KChannelSourceParameter;

// Scales 0 to 255 down to 0 to 1, so (51, 102, 153, 204) becomes (0.2, 0.4, 0.6, 0.8).
Color Bytes(float r, float g, float b, float a) { return {r / 255, g / 255, b / 255, a / 255}; }

/// Two input rows of 8-bit numbers on both sides of the sRGB segments' ends (10 and 11 of 255),
/// and values beyond [0, 1] that float targets keep.
const std::vector<Color> kRowA = {
    Bytes(51, 102, 153, 204), Bytes(255, 0, 128, 0), Bytes(10, 240, 11, 255), {1.5f, -0.25f, 0.5f, 2.0f}};
// Must stay as long as kRowA: the main test sizes its graph by kRowA and indexes both rows with
// the same counter.
const std::vector<Color> kRowB = {
    Bytes(204, 153, 51, 102), Bytes(64, 191, 32, 255), Bytes(0, 0, 0, 0), {-1.0f, 0.75f, 3.0f, 0.5f}};

/// A value of a single-channel target as it reads back.
Color Gray(float v) { return {v, 0, 0, 1}; }

// 10/255 = 0.0392 takes the straight segment and 11/255 = 0.0431 the power curve. Negative values
// also take the straight one, so pow never gets a negative base: -0.25 gives about -0.0193.
float SrgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float LinearToSrgb(float v) { return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f; }

// Holds a reference to the slot, while the builder's own handle to the node ends when it returns.
// The slot lives on through the graph, so an Output must not outlive that graph.
struct Output {
  const KSlot& slot;
  /// The pixel expected from the pixels of the two rows.
  std::function<Color(const Color& a, const Color& b)> expected;
};

// A builder must leave the node under test as the last one added, because the main test finds it
// as the back of the graph's node list.
struct ChannelCase {
  const char* name;
  /// Adds the node, linked to the two rows (RGBA outputs linked to Gray inputs give their red), and
  /// returns the outputs to check.
  std::function<std::vector<Output>(KGraph&, const KAbstractTextureNode& a, const KAbstractTextureNode& b)>
      build;
};

// Dereferences the main output without a check, so the source must have one.
void LinkMain(KGraph& g, const KAbstractTextureNode& from, const KAbstractTextureNode& to, const KSlot& in) {
  Link(g, from, *from.GetMainOutputSlot(), to, in);
}

// Built on the first call and shared afterwards. The builders capture nothing and add a new node
// per call, so one entry can serve both precisions.
const std::vector<ChannelCase>& ChannelCases() {
  static const std::vector<ChannelCase> cases = {
      {"Alpha Merge",
       [](KGraph& g, const auto& a, const auto& b) {
         // Row B arrives at a gray input, so the expected alpha is its red, not its alpha. The
         // first pixel is (0.2, 0.4, 0.6) from A with 204/255 = 0.8 from B.
         auto node = Add<KAlphaMergeNode>(g);
         LinkMain(g, a, *node, *node->rgbSlot);
         LinkMain(g, b, *node, *node->alphaSlot);
         return std::vector<Output>{
             {*node->rgbaSlot, [](Color a, Color b) { return Color(a.r, a.g, a.b, b.r); }}};
       }},
      {"Alpha Split",
       [](KGraph& g, const auto& a, const auto&) {
         // The RGB output is opaque whatever the alpha of the input. The alpha output has a single
         // channel, so 0.8 reads back as (0.8, 0, 0, 1).
         auto node = Add<KAlphaSplitNode>(g);
         LinkMain(g, a, *node, *node->rgbaSlot);
         return std::vector<Output>{{*node->rgbSlot, [](Color a, Color) { return Color(a.r, a.g, a.b, 1); }},
                                    {*node->alphaSlot, [](Color a, Color) { return Gray(a.a); }}};
       }},
      {"RGBA Merge",
       [](KGraph& g, const auto& a, const auto& b) {
         // Each row feeds two inputs, and each input takes the row's red: the first pixel is (0.2,
         // 0.8, 0.8, 0.2).
         auto node = Add<KRgbaMergeNode>(g);
         LinkMain(g, a, *node, *node->redSlot);
         LinkMain(g, b, *node, *node->greenSlot);
         LinkMain(g, b, *node, *node->blueSlot);
         LinkMain(g, a, *node, *node->alphaSlot);
         return std::vector<Output>{
             {*node->rgbaSlot, [](Color a, Color b) { return Color(a.r, b.r, b.r, a.r); }}};
       }},
      {"RGBA Split",
       [](KGraph& g, const auto& a, const auto&) {
         auto node = Add<KRgbaSplitNode>(g);
         LinkMain(g, a, *node, *node->rgbaSlot);
         return std::vector<Output>{{*node->redSlot, [](Color a, Color) { return Gray(a.r); }},
                                    {*node->greenSlot, [](Color a, Color) { return Gray(a.g); }},
                                    {*node->blueSlot, [](Color a, Color) { return Gray(a.b); }},
                                    {*node->alphaSlot, [](Color a, Color) { return Gray(a.a); }}};
       }},
      {"Channels Shuffle, defaults",
       [](KGraph& g, const auto& a, const auto& b) {
         // With no source set the node must pass input 0 through. Row B is linked as well, so a
         // default that pointed at input 1 would show.
         auto node = Add<KChannelsShuffleNode>(g);
         LinkMain(g, a, *node, *node->inputSlot0);
         LinkMain(g, b, *node, *node->inputSlot1);
         return std::vector<Output>{{*node->outputSlot, [](Color a, Color) { return a; }}};
       }},
      {"Channels Shuffle, A1 R0 R0 G1",
       [](KGraph& g, const auto& a, const auto& b) {
         auto node = Add<KChannelsShuffleNode>(g);
         LinkMain(g, a, *node, *node->inputSlot0);
         LinkMain(g, b, *node, *node->inputSlot1);
         // One source may feed several outputs, as R0 does here. The first pixel becomes (0.4,
         // 0.2, 0.2, 0.6).
         node->SetOutputRedSource(SourceParameter(Source::A1));
         node->SetOutputGreenSource(SourceParameter(Source::R0));
         node->SetOutputBlueSource(SourceParameter(Source::R0));
         node->SetOutputAlphaSource(SourceParameter(Source::G1));
         return std::vector<Output>{
             {*node->outputSlot, [](Color a, Color b) { return Color(b.a, a.r, a.r, b.g); }}};
       }},
      {"Channels Shuffle, B1 B0 G1 A0",
       [](KGraph& g, const auto& a, const auto& b) {
         auto node = Add<KChannelsShuffleNode>(g);
         LinkMain(g, a, *node, *node->inputSlot0);
         LinkMain(g, b, *node, *node->inputSlot1);
         // Mixes both inputs with no channel left in its own place except alpha: the first pixel
         // becomes (0.2, 0.6, 0.6, 0.8).
         node->SetOutputRedSource(SourceParameter(Source::B1));
         node->SetOutputGreenSource(SourceParameter(Source::B0));
         node->SetOutputBlueSource(SourceParameter(Source::G1));
         node->SetOutputAlphaSource(SourceParameter(Source::A0));
         return std::vector<Output>{
             {*node->outputSlot, [](Color a, Color b) { return Color(b.b, a.b, b.g, a.a); }}};
       }},
      {"Colorspace Conversion, GammaToLinear",
       [](KGraph& g, const auto& a, const auto&) {
         // The mode is left unset, so this entry also fixes GammaToLinear as the default.
         auto node = Add<KColorspaceConversionNode>(g);
         LinkMain(g, a, *node, *node->inputSlot);
         return std::vector<Output>{{*node->outputSlot, [](Color a, Color) {
                                       return Color(SrgbToLinear(a.r), SrgbToLinear(a.g), SrgbToLinear(a.b),
                                                    a.a);
                                     }}};
       }},
      {"Colorspace Conversion, LinearToGamma",
       [](KGraph& g, const auto& a, const auto&) {
         auto node = Add<KColorspaceConversionNode>(g);
         LinkMain(g, a, *node, *node->inputSlot);
         node->SetConversionMode(KColorspaceConversionNode::KConversionModeParameter(
             KColorspaceConversionNode::KConversionMode::LinearToGamma));
         return std::vector<Output>{{*node->outputSlot, [](Color a, Color) {
                                       // Only the colour is converted; alpha passes through
                                       // unchanged in both directions.
                                       return Color(LinearToSrgb(a.r), LinearToSrgb(a.g), LinearToSrgb(a.b),
                                                    a.a);
                                     }}};
       }},
  };
  return cases;
}

TEST(ChannelNodesTest, EveryKindGivesItsFormulaOnEveryOutputAtBothPrecisions) {
  for (const ChannelCase& c : ChannelCases()) {
    for (bool high : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (high ? ", float" : ", 8-bit"));
      // One pixel high and as wide as the rows, so each column is one pair of input pixels.
      auto graph = MakeGraph(high, static_cast<int>(kRowA.size()), 1);
      auto a = PixelRow(*graph, kRowA);
      auto b = PixelRow(*graph, kRowB);
      const auto outputs = c.build(*graph, *a, *b);
      graph->Execute();
      for (const Output& output : outputs) {
        SCOPED_TRACE(output.slot.Name());
        // The rows were added before the builder ran, which leaves the tested node at the back.
        const auto nodeGuid = graph->GraphData()->Nodes().back()->GUID();
        const auto target = graph->GetRT(KSlotReference::Create(nodeGuid, output.slot.Id()));
        // Leaves the whole test on null, as the lines below dereference the target.
        ASSERT_NE(target, nullptr);
        // The slot's data type picks one channel or four, and the precision picks 8 bits or float.
        const bool gray = output.slot.DataType() == KSlotDataType::Gray;
        EXPECT_EQ(target->Format(),
                  gray ? (high ? RenderTextureFormat::RFloat : RenderTextureFormat::R8)
                       : (high ? RenderTextureFormat::ARGBFloat : RenderTextureFormat::ARGB32));
        std::vector<Color> expected;
        for (std::size_t i = 0; i < kRowA.size(); ++i)
          expected.push_back(output.expected(Stored(kRowA[i], high), Stored(kRowB[i], high)));
        // The formulas were given the rows as Stored returns them for this precision, not the raw
        // numbers: an 8-bit target can't hold 1.5 or -0.25.
        EXPECT_TRUE(RowNear(target, expected, high));
      }
      Engine::EndOfFrame();
    }
  }
}

// LinkMain and other callers of GetMainOutputSlot depend on this choice. The nodes need no graph
// here, since their slots exist once they are constructed.
TEST(ChannelNodesTest, SplitsReportTheirFirstOutputAsMain) {
  KAlphaSplitNode alphaSplit;
  EXPECT_EQ(alphaSplit.GetMainOutputSlot(), alphaSplit.rgbSlot);
  KRgbaSplitNode rgbaSplit;
  EXPECT_EQ(rgbaSplit.GetMainOutputSlot(), rgbaSplit.redSlot);
}

TEST(ChannelsShuffleTest, BindsTheSourceNumbersAndFlagsEachInputOnItsOwn) {
  auto graph = MakeGraph(false, 2, 1);
  auto gray = Add<KGrayFillNode>(*graph);  // 0.2
  auto node = Add<KChannelsShuffleNode>(*graph);
  // Only input 0 is linked, so the two inputs must differ in their keywords, and texture 1 must be
  // null.
  Link(*graph, *gray, *gray->outputSlot, *node, *node->inputSlot0);
  graph->Execute();
  const auto& material = node->GetMaterial();
  // Sources are bound as numbers, one per output channel: 0 to 3 are red to alpha of input 0, and
  // 4 to 7 those of input 1.
  EXPECT_EQ(material->GetVector(KChannelsShuffleNode::KConst::CHANNEL_SOURCE), Engine::Vector4(0, 1, 2, 3));
  EXPECT_TRUE(material->IsKeywordEnabled(KChannelsShuffleNode::KConst::RRR_0));
  EXPECT_FALSE(material->IsKeywordEnabled(KChannelsShuffleNode::KConst::RRR_1));
  EXPECT_EQ(material->GetTexture(KChannelsShuffleNode::KConst::TEXTURE_1), nullptr);

  node->SetOutputRedSource(SourceParameter(Source::A1));
  node->SetOutputGreenSource(SourceParameter(Source::R0));
  node->SetOutputBlueSource(SourceParameter(Source::A0));
  node->SetOutputAlphaSource(SourceParameter(Source::G1));
  graph->Execute();
  EXPECT_EQ(node->GetMaterial(), material);  // made once
  // A1 is 7, R0 is 0, A0 is 3 and G1 is 5, in the order of the output channels.
  EXPECT_EQ(material->GetVector(KChannelsShuffleNode::KConst::CHANNEL_SOURCE), Engine::Vector4(7, 0, 3, 5));
  // Input 0 is gray 0.2 with alpha 1; input 1 reads as transparent black.
  EXPECT_TRUE(RowNear(graph->GetMainRT(node->GUID()), {Color(0, 0.2f, 1, 0), Color(0, 0.2f, 1, 0)}, false));
  Engine::EndOfFrame();
}

// A gray texture reads as (v, 0, 0, 1), so as the RGB input its red has to be spread over three
// channels. The alpha input is read by its red anyway and needs no keyword.
TEST(AlphaMergeTest, OnlyAGrayRgbInputSetsRrr) {
  for (auto [grayRgb, grayAlpha] : {std::pair{false, true}, {true, false}, {true, true}}) {
    SCOPED_TRACE(std::string(grayRgb ? "gray" : "RGBA") + " RGB, " + (grayAlpha ? "gray" : "RGBA") + " A");
    auto graph = MakeGraph(true, 1, 1);
    auto gray = Add<KGrayFillNode>(*graph);  // 0.2
    auto rgba = SolidColor(*graph, kColor);
    auto node = Add<KAlphaMergeNode>(*graph);
    // The cast gives both branches of the conditional one base type.
    LinkMain(*graph, grayRgb ? static_cast<KAbstractTextureNode&>(*gray) : *rgba, *node, *node->rgbSlot);
    LinkMain(*graph, grayAlpha ? static_cast<KAbstractTextureNode&>(*gray) : *rgba, *node, *node->alphaSlot);
    graph->Execute();
    EXPECT_EQ(node->GetMaterial()->IsKeywordEnabled(KAlphaMergeNode::KConst::RRR), grayRgb);
    const float v = 0.2f;
    // The RGBA branch can expect v as alpha because its only pair in the list has a gray alpha
    // input. Adding {false, false} would need kColor.r there.
    EXPECT_TRUE(RowNear(graph->GetMainRT(node->GUID()),
                        {grayRgb ? Color(v, v, v, grayAlpha ? v : kColor.r) : Color(0.2f, 0.4f, 0.6f, v)},
                        true));
    Engine::EndOfFrame();
  }
}

TEST(RgbaMergeTest, GrayInputsSetNoKeywordAndUnconnectedOnesReadZeroAndOpaque) {
  auto graph = MakeGraph(true, 1, 1);
  auto gray = Add<KGrayFillNode>(*graph);  // 0.2
  auto node = Add<KRgbaMergeNode>(*graph);
  Link(*graph, *gray, *gray->outputSlot, *node, *node->greenSlot);
  graph->Execute();
  // All four inputs are read by their red, so gray and RGBA textures need no distinction.
  EXPECT_TRUE(node->GetMaterial()->ShaderKeywords().empty());
  // Only green is linked: red and blue fall back to 0 and alpha to 1.
  EXPECT_TRUE(RowNear(graph->GetMainRT(node->GUID()), {Color(0, 0.2f, 0, 1)}, true));
  Engine::EndOfFrame();
}

TEST(ChannelNodesTest, AStoredNumberOutsideItsEnumerationIsRefusedBeforeAnythingIsDrawn) {
  struct Case {
    std::function<std::shared_ptr<KAbstractTextureNode>(KGraph&)> add;
    const char* field;
    int value;
    const char* message;
  };
  // The values lie just outside their ranges: one past the end for 2 and 8, one before the start
  // for -1.
  for (const Case& c : {
           Case{[](KGraph& g) { return Add<KColorspaceConversionNode>(g); }, "conversionMode", 2,
                "Colorspace Conversion: the stored conversionMode 2 is not one of 0 to 1."},
           Case{[](KGraph& g) { return Add<KChannelsShuffleNode>(g); }, "outputAlphaSource", 8,
                "Channels Shuffle: the stored outputAlphaSource 8 is not one of 0 to 7."},
           Case{[](KGraph& g) { return Add<KChannelsShuffleNode>(g); }, "outputRedSource", -1,
                "Channels Shuffle: the stored outputRedSource -1 is not one of 0 to 7."},
       }) {
    SCOPED_TRACE(c.field);
    auto graph = MakeGraph(false, 2, 2);
    auto node = c.add(*graph);
    Engine::Json::Value stored;
    // Writing the node out first gives a complete stored form, in which only one number is then
    // replaced. The setters take enumeration parameters, so the bad number goes in through the
    // stored form.
    node->WriteStored(stored);
    stored[c.field]["value"] = c.value;
    // Stands outside the try block: reading must accept the number, and the refusal is expected
    // from Execute.
    node->ReadStored(stored);
    try {
      graph->Execute();
      // Reached only if Execute returned normally. An exception of another type is not caught
      // below and fails the test too.
      ADD_FAILURE() << "drew with a number that names nothing";
    } catch (const Engine::ArgumentException& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(graph->GetMainRT(node->GUID()), nullptr);
  }
}

}  // namespace
}  // namespace KilnTest
