// Runs for results draw runs of per-pixel nodes as one program; these check that a run for
// results gives the bytes of a pass per node, at both precisions, and that nothing another reader
// needs is joined away.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string_view>

#include "NodeTestSupport.h"
#include "TextureSources.h"
#include "graph/KNodeDescription.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/adjust/KCurveNode.h"
#include "nodes/adjust/KLevelsNode.h"
#include "nodes/blend/KBlendNode.h"
#include "nodes/channels/KAlphaMergeNode.h"
#include "nodes/channels/KChannelsShuffleNode.h"
#include "nodes/channels/KColorspaceConversionNode.h"
#include "nodes/channels/KRgbaMergeNode.h"
#include "nodes/channels/KRgbaSplitNode.h"
#include "nodes/fusion/KPixelFusion.h"
#include "nodes/maps/KGradientMapNode.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/tone/KClampNode.h"
#include "nodes/tone/KContrastBrightnessNode.h"
#include "nodes/tone/KGrayscaleNode.h"
#include "nodes/tone/KHslNode.h"
#include "nodes/tone/KInvertNode.h"
#include "nodes/tone/KPowNode.h"
#include "nodes/tone/KStepNode.h"
#include "nodes/tone/KThresholdNode.h"

namespace KilnTest {
namespace {

using Engine::Color;
using Engine::Json::Value;
using Random = std::mt19937;
using NodePtr = std::shared_ptr<KAbstractTextureNode>;

// Each call advances the generator it is given, so the order of draws decides what a seed builds:
// one added draw changes the parameters that come after it.
float Uniform(Random& random, float low, float high) {
  return std::uniform_real_distribution<float>(low, high)(random);
}

// The modulo is taken unsigned, so the result lies in 0..count-1: a count of 11 gives 0 to 10. The
// count must be above zero.
int Pick(Random& random, int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); }

// A failed ASSERT returns from this helper alone. The failure is recorded under the parameter's
// name, but the calling test runs on with the node's parameter not set as asked.
void Set(KAbstractTextureNode& node, const char* name, Value value) {
  ASSERT_TRUE(SetParameter(node, name, value)) << name;
}

/// A per-pixel kind, and how to give a node of it random parameters.
struct PixelKind {
  // Shown in the failure traces and matched exactly by KindNamed.
  const char* name;
  std::function<NodePtr(KGraph&)> add;
  // May draw nothing, as for Invert, so how far the generator moves depends on the kind.
  std::function<void(KAbstractTextureNode&, Random&)> randomize;
};

// Gives every node type a function of the same signature, returning the base pointer, so that all
// of them fit the `add` field of one table.
template <class T>
NodePtr AddKind(KGraph& graph) {
  return Add<T>(graph);
}

Value LevelsControl(Random& random) {
  // The ranges keep inLow (at most 0.4) below inHigh (at least 0.6), and outLow below outHigh,
  // while letting both ends pass outside 0..1.
  return Engine::Json::Parse("{\"inLow\": " + std::to_string(Uniform(random, -0.2f, 0.4f)) +
                             ", \"inMid\": " + std::to_string(Uniform(random, 0.1f, 0.9f)) +
                             ", \"inHigh\": " + std::to_string(Uniform(random, 0.6f, 1.2f)) +
                             ", \"outLow\": " + std::to_string(Uniform(random, -0.1f, 0.3f)) +
                             ", \"outHigh\": " + std::to_string(Uniform(random, 0.7f, 1.3f)) + "}");
}

// The table is built on the first call and lives until the program ends, so the tests may keep
// pointers to its entries. Its order matters: the random tests pick kinds by index, and the test
// of shared nodes takes the first three, so reordering changes what they build.
const std::vector<PixelKind>& Kinds() {
  static const std::vector<PixelKind> kinds = {
      {"Invert", AddKind<KInvertNode>, [](KAbstractTextureNode&, Random&) {}},
      {"Grayscale", AddKind<KGrayscaleNode>, [](KAbstractTextureNode&, Random&) {}},
      {"Pow", AddKind<KPowNode>,
       [](KAbstractTextureNode& node, Random& random) { Set(node, "power", Value(Uniform(random, 0, 3))); }},
      {"Step", AddKind<KStepNode>,
       [](KAbstractTextureNode& node, Random& random) { Set(node, "step", Value(2 + Pick(random, 30))); }},
      {"Threshold", AddKind<KThresholdNode>,
       [](KAbstractTextureNode& node, Random& random) {
         // The two ranges meet at 0.5, so the low bound never passes the high one.
         Set(node, "thresholdLow", Value(Uniform(random, 0, 0.5f)));
         Set(node, "thresholdHigh", Value(Uniform(random, 0.5f, 1)));
         Set(node, "mode", Value(Pick(random, 2)));
       }},
      {"Clamp", AddKind<KClampNode>,
       [](KAbstractTextureNode& node, Random& random) {
         // The minimum stays at or below 0.4 and the maximum at or above 0.5, so the bounds are
         // never crossed, though either may lie outside 0..1.
         Set(node, "min", Value(Uniform(random, -0.2f, 0.4f)));
         Set(node, "max", Value(Uniform(random, 0.5f, 1.2f)));
         Set(node, "applyToAlpha", Value(Pick(random, 2) == 1));
       }},
      {"Curve", AddKind<KCurveNode>, [](KAbstractTextureNode&, Random&) {}},
      {"Gradient Map", AddKind<KGradientMapNode>,
       [](KAbstractTextureNode& node, Random& random) {
         // The scale may be negative as well as above 1, which takes lookups past both ends of the
         // gradient for the wrap mode to handle.
         Set(node, "scale", Value(Uniform(random, -1, 2)));
         Set(node, "wrapMode", Value(Pick(random, 4)));
       }},
      {"Colorspace Conversion", AddKind<KColorspaceConversionNode>,
       [](KAbstractTextureNode& node, Random& random) {
         Set(node, "conversionMode", Value(Pick(random, 2)));
       }},
      {"Blend", AddKind<KBlendNode>,
       [](KAbstractTextureNode& node, Random& random) {
         Set(node, "colorBlendMode", Value(Pick(random, 11)));
         Set(node, "alphaBlendMode", Value(Pick(random, 5)));
         Set(node, "opacity", Value(Uniform(random, 0, 1)));
       }},
      {"Channels Shuffle", AddKind<KChannelsShuffleNode>,
       [](KAbstractTextureNode& node, Random& random) {
         // Each output draws its source separately from 0..7, so several outputs may read the same
         // one.
         for (const char* channel :
              {"outputRedSource", "outputGreenSource", "outputBlueSource", "outputAlphaSource"})
           Set(node, channel, Value(Pick(random, 8)));
       }},
      {"Alpha Merge", AddKind<KAlphaMergeNode>, [](KAbstractTextureNode&, Random&) {}},
      {"RGBA Merge", AddKind<KRgbaMergeNode>, [](KAbstractTextureNode&, Random&) {}},
      {"Contrast Brightness", AddKind<KContrastBrightnessNode>,
       [](KAbstractTextureNode& node, Random& random) {
         Set(node, "contrast", Value(Uniform(random, -1, 1)));
         Set(node, "brightness", Value(Uniform(random, -1, 1)));
       }},
      {"HSL", AddKind<KHslNode>,
       [](KAbstractTextureNode& node, Random& random) {
         // 361 values less 180 give -180..180 with both ends included; likewise 201 less 100 give
         // -100..100 below.
         Set(node, "hue", Value(Pick(random, 361) - 180));
         Set(node, "saturation", Value(Pick(random, 201) - 100));
         Set(node, "lightness", Value(Pick(random, 201) - 100));
       }},
      {"Levels", AddKind<KLevelsNode>,
       [](KAbstractTextureNode& node, Random& random) {
         // Every other node with its luminance control alone, which Levels draws as a pass of its own.
         const bool luminanceOnly = Pick(random, 2) == 0;
         // The comparison goes through string_view because comparing two const char* would compare
         // addresses, not text. Controls that are passed over keep their defaults and draw no
         // numbers.
         for (const char* control :
              {"luminanceControl", "redControl", "greenControl", "blueControl", "alphaControl"})
           if (!luminanceOnly || control == std::string_view("luminanceControl"))
             Set(node, control, LevelsControl(random));
       }},
  };
  return kinds;
}

const PixelKind& KindNamed(std::string_view name) {
  // The name must be in the table, because the iterator found is dereferenced as it is.
  return *std::ranges::find_if(Kinds(), [&](const PixelKind& kind) { return kind.name == name; });
}

/// A picture covering every 8-bit level in each channel and values beyond 0..1, with a column of
/// the floats a compiler may treat apart (signed zeros, infinities, NaN, a denormal, the largest).
NodePtr Picture(KGraph& graph, int salt) {
  return PictureSource(graph, 16, 16, [salt](int x, int y) {
    static const float kSpecial[] = {-0.0f,
                                     0.0f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN(),
                                     1e-40f,
                                     -1e-40f,
                                     std::numeric_limits<float>::max()};
    // The index moves on by one each row, so over 16 rows red, green and blue each meet all eight
    // values twice. With salt 0, row 0 holds -0, -infinity, 1e-40 and +infinity. Alpha adds 2 on
    // even rows and 7 on odd ones, so its index has the parity of the salt: an even salt gives it
    // -0, +infinity, NaN and -1e-40, an odd one the other four.
    if (x == 15) {
      const auto special = [&](int i) { return kSpecial[static_cast<std::size_t>(y + i + salt) % 8]; };
      return Color(special(0), special(3), special(5), special(y % 2 ? 7 : 2));
    }
    // Stretches the colour channels past both ends of the range: a scrambled 0 becomes -0.1 and a
    // 1 becomes 1.15. Alpha is left unstretched.
    const float spread = 1.25f;
    return Color(Scrambled(x, y, salt) * spread - 0.1f, Scrambled(x, y, salt + 1) * spread - 0.1f,
                 Scrambled(x, y, salt + 2) * spread - 0.1f, Scrambled(x, y, salt + 3));
  });
}

/// The texture of `node`'s main output after a plain execution (a pass per node) and after a run
/// for results of `node` alone.
std::pair<std::vector<Color>, std::vector<Color>> PlainAndJoined(KGraph& graph,
                                                                 const KAbstractTextureNode& node) {
  // The pixels are taken before CleanUp in both runs, so the comparison needs neither run's
  // textures afterwards. The plain run comes first and serves as the reference.
  graph.Execute();
  const auto plain = ReadBack(graph.GetMainRT(node.GUID()))->GetPixels();
  graph.CleanUp();
  Engine::EndOfFrame();
  // Only the last node is named as a result, which leaves the nodes before it free to be joined
  // into its program.
  graph.ExecuteForResults({node.GUID()});
  const auto joined = ReadBack(graph.GetMainRT(node.GUID()))->GetPixels();
  graph.CleanUp();
  Engine::EndOfFrame();
  return {plain, joined};
}

/// Whether two floats have the same bits, any NaN matching any NaN: which operand's NaN an
/// instruction passes on is the processor's choice, and a compiler may order operands either way.
bool SameFloat(float a, float b) {
  // Comparing bits tells -0 from +0, which == would call equal. NaN needs its own test because its
  // bits may differ between two correct runs.
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult SameBytes(const std::vector<Color>& a, const std::vector<Color>& b) {
  // The first argument must be the plain pixels and the second the joined ones, since the message
  // labels them so. It stops at the first texel that differs.
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameFloat(a[i].r, b[i].r) || !SameFloat(a[i].g, b[i].g) || !SameFloat(a[i].b, b[i].b) ||
        !SameFloat(a[i].a, b[i].a))
      return ::testing::AssertionFailure()
             << "texel " << i << " is " << b[i] << " joined, " << a[i] << " plain";
  return ::testing::AssertionSuccess();
}

struct ChainGraph {
  std::shared_ptr<KGraph> graph;
  // In link order, without the source picture, so back() is the end of the chain.
  std::vector<NodePtr> nodes;
};

/// A picture through the given kinds in turn, each with random parameters.
ChainGraph Chain(bool high, const std::vector<const PixelKind*>& kinds, Random& random) {
  ChainGraph chain{MakeGraph(high, 16, 16), {}};
  // The picture's salt is drawn before any node's parameters, so chains from one seed start from
  // the same picture whatever kinds follow.
  NodePtr last = Picture(*chain.graph, static_cast<int>(random() % 1000));
  for (const PixelKind* kind : kinds) {
    NodePtr node = kind->add(*chain.graph);
    kind->randomize(*node, random);
    // Only the first input is linked. A kind with several, such as Blend, runs here with the rest
    // unconnected; the random trees fill them too.
    Link(*chain.graph, *last, *last->GetMainOutputSlot(), *node, *node->GetInputSlots()[0]);
    chain.nodes.push_back(node);
    last = node;
  }
  return chain;
}

// Covers each ordered pair, a kind after itself included, since a stage may behave differently as
// the reader than as the one read.
TEST(FusionTest, EveryPerPixelKindJoinedWithEachNeighbourGivesTheSameBytes) {
  for (bool high : {false, true}) {
    for (const PixelKind& first : Kinds()) {
      for (const PixelKind& second : Kinds()) {
        SCOPED_TRACE(std::string(first.name) + " then " + second.name + (high ? ", float" : ", 8-bit"));
        // Seeded anew for each pair, so a failing pair can be rerun alone, and both precisions get
        // the same picture and parameters.
        Random random(7);
        ChainGraph chain = Chain(high, {&first, &second}, random);
        // The counter is never reset here, so a difference is taken. It spans both runs of
        // PlainAndJoined: the plain pass must add nothing for the total to be 2.
        const long long before = KPixelFusion::JoinedStages();
        auto [plain, joined] = PlainAndJoined(*chain.graph, *chain.nodes.back());
        EXPECT_EQ(KPixelFusion::JoinedStages() - before, 2) << "one program for both";
        EXPECT_TRUE(SameBytes(plain, joined));
      }
    }
  }
}

TEST(FusionTest, RandomChainsGiveTheSameBytes) {
  for (bool high : {false, true}) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (high ? ", float" : ", 8-bit"));
      Random random(seed);
      std::vector<const PixelKind*> kinds;
      // The length is drawn once, giving chains of 2 to 13 nodes. Kinds may repeat.
      for (int i = 0, n = 2 + static_cast<int>(random() % 12); i < n; ++i)
        kinds.push_back(&Kinds()[random() % Kinds().size()]);
      ChainGraph chain = Chain(high, kinds, random);
      auto [plain, joined] = PlainAndJoined(*chain.graph, *chain.nodes.back());
      EXPECT_TRUE(SameBytes(plain, joined));
    }
  }
}

/// A random tree of per-pixel nodes `depth` deep whose inputs are subtrees or leaves: pictures,
/// or a Gray channel of one (so that reads widen single-channel inputs), some left unconnected.
NodePtr Tree(KGraph& graph, int depth, Random& random) {
  // Each subtree is built for a single input, so no node has two readers. The recursion ends at
  // depth 0, where inputs are leaves or nothing; a depth of 3 gives at most four levels of
  // per-pixel nodes.
  const PixelKind& kind = Kinds()[static_cast<std::size_t>(Pick(random, static_cast<int>(Kinds().size())))];
  NodePtr node = kind.add(graph);
  kind.randomize(*node, random);
  for (const auto& input : node->GetInputSlots()) {
    // Of eight equal choices, 0 leaves the input open, 1 gives a picture, 2 a split channel and 3
    // to 7 a subtree. At depth 0 the last five fall through to a picture.
    const int choice = Pick(random, 8);
    if (choice == 0) continue;
    NodePtr from;
    std::shared_ptr<KSlot> out;
    if (depth > 0 && choice >= 3) {
      from = Tree(graph, depth - 1, random);
      out = from->GetMainOutputSlot();
    } else if (choice == 2) {
      auto split = Add<KRgbaSplitNode>(graph);
      NodePtr picture = Picture(graph, Pick(random, 1000));
      Link(graph, *picture, *picture->GetMainOutputSlot(), *split, *split->rgbaSlot);
      from = split;
      // Any of the four channel outputs may be taken, not just the node's main one, so the link
      // must carry the slot itself.
      out = split->GetOutputSlots()[static_cast<std::size_t>(Pick(random, 4))];
    } else {
      from = Picture(graph, Pick(random, 1000));
      out = from->GetMainOutputSlot();
    }
    Link(graph, *from, *out, *node, *input);
  }
  return node;
}

TEST(FusionTest, RandomTreesGiveTheSameBytes) {
  for (bool high : {false, true}) {
    // Summed over the 120 seeds of one precision. Equal bytes alone would also pass if nothing
    // were ever joined, so the total must average more than one stage per tree.
    long long joined = 0;
    for (unsigned seed = 1; seed <= 120; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (high ? ", float" : ", 8-bit"));
      Random random(seed);
      auto graph = MakeGraph(high, 16, 16);
      NodePtr root = Tree(*graph, 3, random);
      const long long before = KPixelFusion::JoinedStages();
      auto [plain, fused] = PlainAndJoined(*graph, *root);
      joined += KPixelFusion::JoinedStages() - before;
      EXPECT_TRUE(SameBytes(plain, fused));
    }
    EXPECT_GT(joined, 120) << "the trees were joined";
  }
}

TEST(FusionTest, AWideTreeIsDrawnAsProgramsADriverCanCompile) {
  // 256 pictures blended pairwise up to one root: one program for the whole tree would need 256
  // samplers, far beyond any GPU's texture units.
  auto graph = MakeGraph(false, 16, 16);
  std::vector<NodePtr> level;
  for (int i = 0; i < 256; ++i) level.push_back(Picture(*graph, i));
  Random random(5);
  // Each round halves the level, 256 to 128 and so on down to 1, making 255 blends in all. The
  // starting count must be a power of two, because level[i + 1] is read without a check.
  while (level.size() > 1) {
    std::vector<NodePtr> above;
    for (std::size_t i = 0; i < level.size(); i += 2) {
      auto blend = Add<KBlendNode>(*graph);
      KindNamed("Blend").randomize(*blend, random);
      Link(*graph, *level[i], *level[i]->GetMainOutputSlot(), *blend, *blend->backgroundSlot);
      Link(*graph, *level[i + 1], *level[i + 1]->GetMainOutputSlot(), *blend, *blend->foregroundSlot);
      above.push_back(blend);
    }
    level = std::move(above);
  }
  const long long before = KPixelFusion::JoinedStages();
  auto [plain, joined] = PlainAndJoined(*graph, *level[0]);
  // A lower bound rather than an exact count: the tree has to be cut into several programs, but
  // giving up on joining altogether would fail here.
  EXPECT_GT(KPixelFusion::JoinedStages() - before, 100);
  EXPECT_TRUE(SameBytes(plain, joined));
}

TEST(FusionTest, ANodeReadByTwoNodesOrByAHostIsNotJoinedAway) {
  for (bool high : {false, true}) {
    SCOPED_TRACE(high ? "float" : "8-bit");
    // picture -> a -> b -> c -> out, a also read by d -> out2, and b kept as a result of its own.
    Random random(3);
    // By table order these are Invert, Grayscale and Pow.
    ChainGraph chain = Chain(high, {&Kinds()[0], &Kinds()[1], &Kinds()[2]}, random);
    KGraph& graph = *chain.graph;
    const NodePtr a = chain.nodes[0], b = chain.nodes[1], c = chain.nodes[2];
    const NodePtr d = Add<KInvertNode>(graph);
    // Gives a its second reader; b is already the first through the chain.
    Link(graph, *a, *a->GetMainOutputSlot(), *d, *d->GetInputSlots()[0]);
    auto out = Add<KOutputNode>(graph), out2 = Add<KOutputNode>(graph);
    Link(graph, *c, *c->GetMainOutputSlot(), *out, *out->inputSlot);
    Link(graph, *d, *d->GetMainOutputSlot(), *out2, *out2->inputSlot);

    graph.Execute();
    std::vector<std::vector<Color>> plain;
    // The nodes must be listed in the same order as in the loop after the second run, which walks
    // `plain` by position.
    for (const NodePtr& node : {b, NodePtr(out), NodePtr(out2)})
      plain.push_back(ReadBack(graph.GetMainRT(node->GUID()))->GetPixels());
    graph.CleanUp();
    Engine::EndOfFrame();

    // Taken after the plain run, unlike in the tests above, so the difference belongs to the run
    // for results alone.
    const long long before = KPixelFusion::JoinedStages();
    // b could take in a, but d needs a's texture too; c could take in b, but b's texture is asked
    // for here. That leaves no pair to join.
    graph.ExecuteForResults({b->GUID(), out->GUID(), out2->GUID()});
    EXPECT_EQ(KPixelFusion::JoinedStages() - before, 0) << "a has two readers, b a host, c an Output";
    std::size_t i = 0;
    for (const NodePtr& node : {b, NodePtr(out), NodePtr(out2)}) {
      const auto texture = graph.GetMainRT(node->GUID());
      // Stops before a missing texture is read back: b has to keep a texture although c reads it.
      ASSERT_NE(texture, nullptr);
      EXPECT_TRUE(SameBytes(plain[i++], ReadBack(texture)->GetPixels()));
    }
    graph.CleanUp();
    Engine::EndOfFrame();
  }
}

}  // namespace
}  // namespace KilnTest
