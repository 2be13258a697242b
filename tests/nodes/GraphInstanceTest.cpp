/*
 * Graphs are written to a scratch directory, loaded back through KGraphHost and run, to check a
 * node that renders another graph file as part of its own graph. WriteFilter stores the inner
 * graph and WriteOuter a graph instancing it, so the inner file has to be written first. The tests
 * then read the instance's problem state, the load warnings, the pixels, or counters of inner
 * runs, parsed files and live textures. Inner paths are looked up from the current graph file,
 * which is state shared by the whole process and is therefore cleared after each test.
 */
#include <gtest/gtest.h>

#include "NodeTestSupport.h"
#include "engine/Log.h"
#include "graph/KGraphFile.h"
#include "nodes/KGraphHost.h"
#include "nodes/blend/KBlendNode.h"
#include "nodes/graphs/KGraphInputNode.h"
#include "nodes/graphs/KGraphInstanceNode.h"
#include "nodes/graphs/KGraphTemplate.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/tone/KInvertNode.h"

namespace KilnTest {
namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;

class GraphInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fresh GUID gives each test a directory of its own, so runs at the same time cannot
    // overwrite each other's files.
    dir = fs::temp_directory_path() / ("kiln-instance-" + Engine::Guid::NewGuid().ToString());
    fs::create_directories(dir);
  }
  void TearDown() override {
    // WriteOuter and one of the tests set this global; left set, it would point later tests into
    // the directory removed on the next line.
    Engine::Resources::ClearGraphFile();
    fs::remove_all(dir);
  }

  /// Graph Input "in" -> Invert, multiplied by a Solid Color exposed as "tint" -> Output "out".
  fs::path WriteFilter(const std::string& name) {
    KGraph graph;
    auto input = Add<KGraphInputNode>(graph);
    input->SetInputId(KStringParameter(std::optional<std::string>("in")));
    auto invert = Add<KInvertNode>(graph);
    auto color = SolidColor(graph, Engine::Color(1, 0.5f, 0.25f, 1));
    auto blend = Add<KBlendNode>(graph);
    blend->SetColorBlendMode(KBlendNode::KBlendModeParameter(KBlendNode::KBlendMode::Multiply));
    auto output = Add<KOutputNode>(graph);
    output->SetOutputId(KStringParameter(std::optional<std::string>("out")));
    Link(graph, *input, *input->outputSlot, *invert, *invert->inputSlot);
    Link(graph, *invert, *invert->outputSlot, *blend, *blend->backgroundSlot);
    Link(graph, *color, *color->outputSlot, *blend, *blend->foregroundSlot);
    Link(graph, *blend, *blend->outputSlot, *output, *output->inputSlot);
    // The colour set above becomes the default of "tint", so an instance that gives no value
    // multiplies by (1, 0.5, 0.25).
    KGraphTemplate::Expose(graph, *color, "color", "tint");
    KGraphFile::Save(graph, dir / name);
    return dir / name;
  }

  /// A graph of one instance of `inner`, its input fed `source`'s colour, its output to "result".
  fs::path WriteOuter(const std::string& name, const std::string& inner, const Value& values,
                      bool high = false) {
    KGraph graph;
    // The size is stored in the outer file only; the inner file has none set, so an 8 by 4 result
    // shows that the instance took the outer graph's.
    graph.SetBaseResolution({8, 4});
    graph.SetUseHighPrecision(high);
    auto source = SolidColor(graph, Engine::Color(0.2f, 0.6f, 0.9f, 1));
    auto instance = std::make_shared<KGraphInstanceNode>();
    instance->SetGraphPath(KStringParameter(std::optional<std::string>(inner)));
    instance->SetValues(values);
    graph.GraphData()->AddNode(instance);
    // The path `inner` is relative to the graph file, so this comes before Resolve. The file
    // itself is not written until the end of the function.
    Engine::Resources::SetGraphFile(dir / name);
    // Resolving reads the inner file and gives the instance its slots. Without it the links below
    // would have nothing to attach to.
    EXPECT_TRUE(instance->Resolve().empty());
    auto output = Add<KOutputNode>(graph);
    output->SetOutputId(KStringParameter(std::optional<std::string>("result")));
    // Slot 0 is the inner graph's input "in" and slot 1 its output "out".
    Link(graph, *source, *source->outputSlot, *instance, *instance->GetSlotById(0));
    Link(graph, *instance, *instance->GetSlotById(1), *output, *output->inputSlot);
    KGraphFile::Save(graph, dir / name);
    return dir / name;
  }

  // The graph must hold an instance, as at(0) throws on an empty list.
  static std::shared_ptr<KGraphInstanceNode> Instance(const KGraphHost& host) {
    return host.Graph().GraphData()->GetNodeOfType<KGraphInstanceNode>().at(0);
  }

  fs::path dir;
};

// Float values are compared, so a difference too small for eight bits still shows.
std::vector<float> Pixels(const std::shared_ptr<Engine::RenderTexture>& rt) {
  const auto texture = ReadBack(rt);
  const auto pixels = texture->PixelsFloat();
  return {pixels.begin(), pixels.end()};
}

// The instance's output is the inner graph's own result for the same values and input, at the
// outer graph's resolution and precision, without a copy.
TEST_F(GraphInstanceTest, OutputsAreTheInnerGraphsRenderedAloneWithTheSameValuesAndInputs) {
  WriteFilter("filter.kiln");
  for (const bool high : {false, true}) {
    SCOPED_TRACE(high ? "high precision" : "low precision");
    // This tint differs from the stored default (1, 0.5, 0.25), so the comparison fails if the
    // instance ignores its values.
    const Value values = {{"tint", {{"r", 0.5}, {"g", 1.0}, {"b", 0.75}, {"a", 1.0}}}};
    KGraphHost outer = KGraphHost::Load(WriteOuter("outer.kiln", "filter.kiln", values, high));
    ASSERT_TRUE(outer.LoadWarnings().empty()) << outer.LoadWarnings()[0];
    outer.Execute();
    const auto instance = Instance(outer);
    const auto result = outer.Graph().GetRT(KSlotReference::Create(instance->GUID(), 1));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Width(), 8);
    EXPECT_EQ(result->Height(), 4);

    // Loaded by itself the filter knows nothing of the outer graph, so resolution, precision,
    // values and input are all set by hand to match it.
    KGraphHost alone = KGraphHost::Load(dir / "filter.kiln");
    alone.Graph().SetBaseResolution({8, 4});
    alone.Graph().SetUseHighPrecision(high);
    KGraphTemplate::Apply(alone.Graph(), values);
    // One float texel holds the colour of WriteOuter's source without rounding it to eight bits,
    // and stands for a picture of that one colour.
    auto feed = std::make_shared<Engine::Texture2D>(1, 1, Engine::TextureFormat::RGBAFloat, false, true);
    feed->SetPixels(std::vector<Engine::Color>{Engine::Color(0.2f, 0.6f, 0.9f, 1)});
    feed->Apply();
    alone.Graph().GraphData()->GetNodeOfType<KGraphInputNode>().at(0)->SetFeed(feed);
    alone.Execute();
    // The match is exact, with no tolerance, because both sides are meant to run the same passes
    // on the same data.
    EXPECT_EQ(Pixels(result), Pixels(alone.OutputTexture(*alone.Outputs().at(0))));
    // Asking again has to give the very same texture object, not a new one with equal pixels.
    EXPECT_EQ(outer.Graph().GetRT(KSlotReference::Create(instance->GUID(), 1)), result);
    Engine::EndOfFrame();
  }
}

// A file that instances itself, at any depth, is refused naming the chain, and draws black.
TEST_F(GraphInstanceTest, LoopsAcrossFilesAreRefusedNamingTheChain) {
  // The instance is not resolved before saving, since the file it names may not exist yet: in the
  // second case a.kiln is written before b.kiln. The loop is thus first met on loading.
  const auto instancing = [&](const std::string& name, const std::string& inner) {
    KGraph graph;
    auto instance = std::make_shared<KGraphInstanceNode>();
    instance->SetGraphPath(KStringParameter(std::optional<std::string>(inner)));
    graph.GraphData()->AddNode(instance);
    KGraphFile::Save(graph, dir / name);
  };
  // Each pair is a file and the file it instances; the chain is the path from a.kiln back to
  // itself.
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::string chain;
  } cases[] = {
      {{{"a.kiln", "a.kiln"}}, "a.kiln -> a.kiln"},
      {{{"a.kiln", "b.kiln"}, {"b.kiln", "a.kiln"}}, "a.kiln -> b.kiln -> a.kiln"},
      {{{"a.kiln", "b.kiln"}, {"b.kiln", "c.kiln"}, {"c.kiln", "a.kiln"}},
       "a.kiln -> b.kiln -> c.kiln -> a.kiln"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chain);
    for (const auto& [name, inner] : c.files) instancing(name, inner);
    KGraphHost host = KGraphHost::Load(dir / "a.kiln");
    const auto instance = Instance(host);
    EXPECT_EQ(instance->Problem(), KGraphInstanceNode::KProblem::Loop);
    EXPECT_NE(instance->ProblemText().find(c.chain + " is a loop across files"), std::string::npos)
        << instance->ProblemText();
    // A refused instance must not stop the run or send it round the loop.
    host.Execute();
    // Removing a file that does not exist only returns false, so the shorter cases can share this
    // list. Clearing up keeps one case's files out of the next.
    for (const auto& name : {"a.kiln", "b.kiln", "c.kiln"}) fs::remove(dir / name);
  }
}

// A missing file keeps the stored slots and their links and draws black; a file that lost an
// output drops that slot's links with a warning naming them.
TEST_F(GraphInstanceTest, MissingAndChangedInnerFiles) {
  WriteFilter("filter.kiln");
  // The outer graph is stored while the inner file is still there, so it holds both slots and both
  // links.
  const fs::path outer = WriteOuter("outer.kiln", "filter.kiln", Value::object());
  fs::rename(dir / "filter.kiln", dir / "elsewhere.kiln");
  {
    KGraphHost host = KGraphHost::Load(outer);
    const auto instance = Instance(host);
    EXPECT_EQ(instance->Problem(), KGraphInstanceNode::KProblem::MissingFile);
    ASSERT_EQ(host.LoadWarnings().size(), 1u);
    EXPECT_NE(host.LoadWarnings()[0].find("no graph file 'filter.kiln'"), std::string::npos);
    // Both links survive, the source's into the instance and the instance's to "result", so
    // putting the file back restores the picture.
    EXPECT_EQ(host.Graph().GraphData()->Edges().size(), 2u);
    host.ExecuteForOutputs();
    EXPECT_TRUE(PixelNear(*ReadBack(host.OutputTexture(*host.Outputs().at(0))), 3, 2, Engine::Color::Black(),
                          Tolerance(false)));
  }
  {
    KGraphHost inner = KGraphHost::Load(dir / "elsewhere.kiln");
    // Only the output's id changes, the node stays the same. The slot still counts as lost, so
    // slots are matched by id and not by node.
    inner.Outputs().at(0)->SetOutputId(KStringParameter(std::optional<std::string>("renamed")));
    KGraphFile::Save(inner.Graph(), dir / "filter.kiln");
  }
  // The outer file has not been saved since, so it still asks for 'out'.
  KGraphHost host = KGraphHost::Load(outer);
  EXPECT_EQ(Instance(host)->Problem(), KGraphInstanceNode::KProblem::None);
  std::string warnings;
  for (const auto& w : host.LoadWarnings()) warnings += w + "\n";
  EXPECT_NE(warnings.find("no longer has the output 'out' (slot 1); its links are dropped."),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("led to a slot Graph Instance"), std::string::npos) << warnings;
  // Of the two links only the one into the instance is left, as the input "in" is unchanged.
  EXPECT_EQ(host.Graph().GraphData()->Edges().size(), 1u);
  EXPECT_FALSE(host.LostElements());
}

// The graph file is placed in "sub", and the two relative paths both lead to the filter.kiln one
// level up. That file exists, so MissingFile here means that the path was refused, not that
// nothing was found.
TEST_F(GraphInstanceTest, APathOutsideItsRootsNamesNothing) {
  WriteFilter("filter.kiln");
  fs::create_directories(dir / "sub");
  for (const char* path : {"../filter.kiln", "/etc/passwd", "sub/../../filter.kiln"}) {
    SCOPED_TRACE(path);
    KGraph graph;
    auto instance = std::make_shared<KGraphInstanceNode>();
    instance->SetGraphPath(KStringParameter(std::optional<std::string>(path)));
    graph.GraphData()->AddNode(instance);
    // No outer.kiln is ever written; only its place matters, as the start for relative paths.
    Engine::Resources::SetGraphFile(dir / "sub" / "outer.kiln");
    instance->Resolve();
    EXPECT_EQ(instance->Problem(), KGraphInstanceNode::KProblem::MissingFile);
  }
}

// The inner graph runs again only when the instance's values, its inputs or the file changed.
TEST_F(GraphInstanceTest, ExecuteAtRunsTheInnerGraphOnlyWhenSomethingChanged) {
  WriteFilter("filter.kiln");
  KGraphHost host = KGraphHost::Load(WriteOuter("outer.kiln", "filter.kiln", Value::object()));
  KGraph& graph = host.Graph();
  const auto instance = Instance(host);
  const auto source = graph.GraphData()->GetNodeOfType<KSolidColorNode>().at(0);
  graph.Execute();
  EXPECT_EQ(instance->InnerRuns(), 1u);
  // Running from the instance alone leaves its input and values as they were, so the inner graph
  // is not run again.
  graph.ExecuteAt(instance->GUID());
  EXPECT_EQ(instance->InnerRuns(), 1u);
  // A full run draws the source again, which counts as a changed input even though the colour is
  // the same.
  graph.Execute();
  EXPECT_EQ(instance->InnerRuns(), 2u) << "the input's node ran again";
  instance->SetValues({{"tint", {{"r", 0.0}, {"g", 1.0}, {"b", 0.0}, {"a", 1.0}}}});
  graph.ExecuteAt(instance->GUID());
  EXPECT_EQ(instance->InnerRuns(), 3u);
  // Running from the source also runs what depends on it, so the instance sees a redrawn input.
  graph.ExecuteAt(source->GUID());
  EXPECT_EQ(instance->InnerRuns(), 4u);
  graph.ExecuteAt(instance->GUID());
  EXPECT_EQ(instance->InnerRuns(), 4u);
  Engine::EndOfFrame();
}

// The inner graphs' textures go with the outer graph's.
TEST_F(GraphInstanceTest, TheInnerTexturesAreReleasedWithTheGraph) {
  WriteFilter("filter.kiln");
  const fs::path outer = WriteOuter("outer.kiln", "filter.kiln", Value::object());
  // Textures released earlier may still wait for the end of the frame; letting them go now keeps
  // them out of the count.
  Engine::EndOfFrame();
  const int before = Engine::Texture::LiveGpuTextureCount();
  {
    // The inner scope destroys the host before the second count is taken.
    KGraphHost host = KGraphHost::Load(outer);
    host.Execute();
    EXPECT_GT(Engine::Texture::LiveGpuTextureCount(), before);
  }
  Engine::EndOfFrame();
  EXPECT_EQ(Engine::Texture::LiveGpuTextureCount(), before);
}

TEST_F(GraphInstanceTest, InstancesOfOneFileShareItsParsedForm) {
  WriteFilter("filter.kiln");
  KGraph graph;
  for (int i = 0; i < 100; ++i) {
    auto instance = std::make_shared<KGraphInstanceNode>();
    instance->SetGraphPath(KStringParameter(std::optional<std::string>("filter.kiln")));
    graph.GraphData()->AddNode(instance);
  }
  KGraphFile::Save(graph, dir / "many.kiln");
  // The counter is static and may already stand above zero from earlier tests, so only the
  // difference is checked.
  const auto before = KGraphInstanceNode::FilesParsed();
  KGraphHost host = KGraphHost::Load(dir / "many.kiln");
  EXPECT_EQ(KGraphInstanceNode::FilesParsed() - before, 1u);
  const auto instances = host.Graph().GraphData()->GetNodeOfType<KGraphInstanceNode>();
  // The parsed form is shared but the graphs built from it are not, since each instance has its
  // own values and inputs.
  EXPECT_NE(instances[0]->InnerGraph(), instances[1]->InnerGraph());
}

}  // namespace
}  // namespace KilnTest
