/*
 * Drives the kiln command line with graph files to check what makes a graph reusable: parameters
 * exposed under a name, pictures fed into inputs, and graph files instanced inside other graph
 * files. The fixture builds small graphs in memory, saves them under the test's folder and hands
 * back their paths; the tests pass those to RunKiln and judge the exit status, the messages and
 * the pictures written. States that the builders do not produce, such as a broken binding or a
 * renamed output, come from editing the saved text. Pictures stay in the output folder between
 * runs of one test, so a check that a run wrote none needs that folder to be free of earlier ones.
 */
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "KilnCli.h"
#include "graph/KEdge.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"
#include "nodes/graphs/KGraphInputNode.h"
#include "nodes/graphs/KGraphTemplate.h"
#include "nodes/outputs/KOutputNode.h"
#include "nodes/sources/KSolidColorNode.h"
#include "nodes/tone/KInvertNode.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;

// The edge is built from node GUIDs and slot ids, not from pointers, so the arguments need to live
// for the call alone. The builders add both nodes to the graph before they link them.
void Link(KGraph& graph, const KAbstractTextureNode& from, const KSlot& out, const KAbstractTextureNode& to,
          const KSlot& in) {
  graph.GraphData()->AddEdge(std::make_shared<KEdge>(KSlotReference::Create(from.GUID(), out.Id()),
                                                     KSlotReference::Create(to.GUID(), in.Id())));
}

// The files go under dir, the folder that comes from CliTest. Both builders give their Output the
// id "picture", and Render relies on that for the name of the file it reads back.
class GraphTemplateCliTest : public CliTest {
 protected:
  /// Solid Color (orange, exposed as "tint") -> Output "picture", 8 x 8.
  fs::path TintGraph() {
    KGraph graph;
    // The picture is one flat colour, so a few pixels are enough to compare it with an expected
    // value.
    graph.SetBaseResolution({8, 8});
    auto color = std::make_shared<KSolidColorNode>();
    color->SetColor(KColorParameter(Engine::Color(1, 0.5f, 0, 1)));
    auto output = std::make_shared<KOutputNode>();
    output->SetOutputId(KStringParameter(std::optional<std::string>("picture")));
    graph.GraphData()->AddNode(color);
    graph.GraphData()->AddNode(output);
    Link(graph, *color, *color->outputSlot, *output, *output->inputSlot);
    // "color" is the field of the node and "tint" the public name that --set and presets use.
    // Later tests change one or the other in the saved text, so both words matter beyond this
    // call.
    KGraphTemplate::Expose(graph, *color, "color", "tint");
    const fs::path file = dir / "tint.kiln";
    KGraphFile::Save(graph, file);
    return file;
  }

  /// Graph Input "photo" (grey while unfed) -> Invert -> Output "picture", 8 x 8.
  fs::path FilterGraph() {
    KGraph graph;
    graph.SetBaseResolution({8, 8});
    auto input = std::make_shared<KGraphInputNode>();
    input->SetInputId(KStringParameter(std::optional<std::string>("photo")));
    // Invert turns this 0.25 into 1 - 0.25 = 0.75, the grey the input tests expect when no picture
    // is fed or a bad one is allowed.
    input->SetColor(KColorParameter(Engine::Color(0.25f, 0.25f, 0.25f, 1)));
    auto invert = std::make_shared<KInvertNode>();
    auto output = std::make_shared<KOutputNode>();
    output->SetOutputId(KStringParameter(std::optional<std::string>("picture")));
    // The vector's type is spelled out because the three pointers have different types: a bare
    // braced list could not be deduced, while here each converts to the common node base.
    for (const auto& node : std::vector<std::shared_ptr<KAbstractTextureNode>>{input, invert, output})
      graph.GraphData()->AddNode(node);
    Link(graph, *input, *input->outputSlot, *invert, *invert->inputSlot);
    Link(graph, *invert, *invert->outputSlot, *output, *output->inputSlot);
    const fs::path file = dir / "filter.kiln";
    KGraphFile::Save(graph, file);
    return file;
  }

  // Runs render into dir/out and reads the picture back. A wrong status is recorded without ending
  // the test, so the read still takes place. The folder is not cleared here: a caller that must
  // rule out a picture from an earlier run removes it first.
  ImageFile Render(const fs::path& graph, std::vector<std::string> extra, int expectedStatus = kSuccess) {
    std::vector<std::string> args = {"render", graph.string(), "-o", (dir / "out").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto run = RunKiln(args);
    EXPECT_EQ(run.status, expectedStatus) << run.err;
    return ReadImage(dir / "out" / "picture.png");
  }
};

// Without a value the graph renders as stored; a preset, then --set, change it by name.
TEST_F(GraphTemplateCliTest, ExposedParametersAreSetByNameFromPresetsAndTheCommandLine) {
  const fs::path graph = TintGraph();
  // One level of an 8-bit channel is allowed. The green of 0.5 falls between two levels, 0.5 * 255
  // = 127.5, so the stored 127 or 128 is half a level away.
  EXPECT_LE(Render(graph, {}).MaxDifference({1, 0.5f, 0, 1}), 1.0f / 255);
  // Three numbers are enough for a colour; the expected alpha of 1 is what the missing fourth
  // gives.
  EXPECT_LE(Render(graph, {"--set", "tint=0,0,1"}).MaxDifference({0, 0, 1, 1}), 1.0f / 255);
  WriteFile(dir / "green.json", R"({"tint": "#00ff00"})");
  const fs::path preset = dir / "green.json";
  EXPECT_LE(Render(graph, {"--params", preset.string()}).MaxDifference({0, 1, 0, 1}), 1.0f / 255);
  // Preset and --set both name "tint" here. White instead of the preset's green shows that the
  // command line wins.
  EXPECT_LE(Render(graph, {"--params", preset.string(), "--set", "tint=1,1,1"}).MaxDifference({1, 1, 1, 1}),
            1.0f / 255);
  // A preset may also spell a colour as an object with r, g, b and a, the form in which info
  // prints a default.
  WriteFile(dir / "stored.json", R"({"tint": {"r": 0.0, "g": 0.0, "b": 0.0, "a": 1.0}})");
  EXPECT_LE(Render(graph, {"--params", (dir / "stored.json").string()}).MaxDifference({0, 0, 0, 1}),
            1.0f / 255);
}

// The cases share one output folder, which works because none of them may leave a picture: a file
// written by one case would also fail those after it.
TEST_F(GraphTemplateCliTest, WhatCannotBeSetIsAUsageErrorAndWritesNothing) {
  const fs::path graph = TintGraph();
  WriteFile(dir / "list.json", "[1, 2]");
  WriteFile(dir / "unknown.json", R"({"tone": 1})");
  // args is appended to a plain render command, and expected is a part of the error text, so the
  // rest of the wording stays free to change.
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"--set", "tone=1"}, "the graph exposes no parameter 'tone'; it exposes: tint."},
      {{"--set", "Output=1"}, "'Output' is a node of the graph (Output "},
      {{"--set", "tint=orange"}, "--set tint=orange: exposed parameter 'tint': 'orange' is not a color"},
      {{"--set", "=1"}, "expected TARGET.PARAMETER=VALUE"},
      {{"--params", (dir / "list.json").string()}, "expected a JSON object"},
      {{"--params", (dir / "missing.json").string()}, "missing.json"},
      {{"--params", (dir / "unknown.json").string()}, "'tone': the graph exposes no parameter 'tone'"},
  };
  for (const Case& c : cases) {
    // The last argument differs from case to case, so it tells which one failed.
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = {"render", graph.string(), "-o", (dir / "out").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = RunKiln(args);
    EXPECT_EQ(run.status, kUsage);
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out" / "picture.png"));
  }
}

// A name that is also a node target cannot be set by name: --set could not tell which is meant.
TEST_F(GraphTemplateCliTest, ANameThatIsAlsoANodeTargetAsksForTheNodeForm) {
  const fs::path graph = TintGraph();
  std::string text = ReadFile(graph);
  // The parameter's JSON sits in a string inside another JSON string, so its quotes are escaped
  // twice: a quote becomes \" in the inner string and \\\" in the file. The raw strings match that
  // text as it is stored.
  text = Replace(text, R"(\\\"name\\\":\\\"tint\\\")", R"(\\\"name\\\":\\\"Output\\\")");
  // The file still holds the old text at this point. If the pattern matched nothing, both sides
  // would be equal, and the test stops here rather than going on with an unchanged graph.
  ASSERT_NE(text, ReadFile(graph));
  WriteFile(graph, text);
  const auto run = RunKiln({"render", graph.string(), "-o", (dir / "out").string(), "--set", "Output=1,1,1"});
  EXPECT_EQ(run.status, kUsage);
  EXPECT_NE(run.err.find("'Output' is both an exposed parameter and a node of the graph"), std::string::npos)
      << run.err;
}

// info --json gives each exposed parameter with its type and range, the graph's inputs, and a
// preset of the defaults that render --params takes back.
TEST_F(GraphTemplateCliTest, InfoListsParametersAndInputsAndGivesAPreset) {
  const fs::path graph = TintGraph();
  // Exposes a second parameter through the command itself, on the Output node. It is listed after
  // "tint", which the builder exposed first, and the indices below depend on that order.
  ASSERT_EQ(RunKiln({"expose", graph.string(), "Output.usage", "--as", "usage", "--group", "Export"}).status,
            kSuccess);
  const auto info = RunKiln({"info", "--json", graph.string()});
  ASSERT_EQ(info.status, kSuccess) << info.err;
  // The JSON is an array, and the one graph asked about is its first entry.
  const Value g = Engine::Json::Parse(info.out)[0];
  ASSERT_EQ(g["exposedParameters"].size(), 2u);
  const Value& tint = g["exposedParameters"][0];
  EXPECT_EQ(tint["name"], "tint");
  EXPECT_EQ(tint["type"], "color");
  // Exact comparison works because 1.0, 0.5 and 0.0 have exact binary forms.
  EXPECT_EQ(tint["default"], Value({{"r", 1.0}, {"g", 0.5}, {"b", 0.0}, {"a", 1.0}}));
  const Value& usage = g["exposedParameters"][1];
  EXPECT_EQ(usage["type"], "enum");
  EXPECT_EQ(usage["group"], "Export");
  // These are the usages from None = 0 to Opacity = 8, the same nine that "kiln nodes Output"
  // lists.
  EXPECT_EQ(usage["members"].size(), 9u);
  // The preset maps each public name straight to its default, and an enum is given by its number,
  // so the 0 here is None.
  EXPECT_EQ(g["preset"], Value({{"tint", tint["default"]}, {"usage", 0}}));
  EXPECT_TRUE(g["graphInputs"].empty());

  // The round trip: the printed preset, written out unchanged, must be accepted by --params and
  // give the stored orange again.
  WriteFile(dir / "preset.json", g["preset"].dump());
  EXPECT_LE(Render(graph, {"--params", (dir / "preset.json").string()}).MaxDifference({1, 0.5f, 0, 1}),
            1.0f / 255);
  const auto text = RunKiln({"info", graph.string()});
  EXPECT_NE(text.out.find("exposed parameters:\n    tint  color  = "), std::string::npos) << text.out;

  // This graph exposes no parameter but has an input, the reverse of the tint graph, whose list of
  // inputs was empty above.
  const auto filter = Engine::Json::Parse(RunKiln({"info", "--json", FilterGraph().string()}).out)[0];
  ASSERT_EQ(filter["graphInputs"].size(), 1u);
  EXPECT_EQ(filter["graphInputs"][0]["id"], "photo");
  EXPECT_EQ(filter["graphInputs"][0]["dataType"], "RGBA");
}

// expose stores the graph canonically, as fmt would; a binding that names nothing is a load
// warning, which validate --strict fails on.
TEST_F(GraphTemplateCliTest, ExposeRewritesCanonicallyAndBrokenBindingsFailStrictValidation) {
  const auto made = RunKiln({"new", "--template", "-o", (dir / "new.kiln").string()});
  ASSERT_EQ(made.status, kSuccess) << made.err;
  // A template is recognised by its parameters node, looked for by the full type name the file
  // stores.
  EXPECT_NE(ReadFile(dir / "new.kiln").find("Quorvel.Kiln.KGraphParametersNode"), std::string::npos);

  const fs::path graph = TintGraph();
  // The field is already exposed as "tint". The new name joins that binding instead of replacing
  // it: the message expected after the edit below still speaks of 'tint'.
  ASSERT_EQ(RunKiln({"expose", graph.string(), "SolidColor.color", "--as", "paint"}).status, kSuccess);
  const std::string exposed = ReadFile(graph);
  // Without -o, fmt prints the graph instead of writing it, so its output can be compared with the
  // file that expose wrote. Equal text means that formatting has nothing left to change.
  EXPECT_EQ(RunKiln({"fmt", graph.string()}).out, exposed);
  EXPECT_EQ(RunKiln({"validate", "--strict", graph.string()}).status, kSuccess);

  const auto refused = RunKiln({"expose", graph.string(), "SolidColor.colour", "--as", "paint"});
  EXPECT_EQ(refused.status, kUsage);
  EXPECT_NE(refused.err.find("has no parameter 'colour'"), std::string::npos) << refused.err;
  // A refused expose must leave the file as it was, byte for byte.
  EXPECT_EQ(ReadFile(graph), exposed);

  // Renames the bound field in the stored text, with the same double escaping of quotes as above,
  // to a field the node does not have. This state has to be made by hand, since expose has just
  // refused that very name.
  WriteFile(graph, Replace(exposed, R"(\\\"field\\\":\\\"color\\\")", R"(\\\"field\\\":\\\"colour\\\")"));
  const auto checked = RunKiln({"validate", "--strict", graph.string()});
  EXPECT_EQ(checked.status, kFailure);
  EXPECT_NE(checked.out.find("exposed parameter 'tint' binds 'colour' of Solid Color"), std::string::npos)
      << checked.out;
  // The same broken binding only warns here: render goes on and succeeds, while strict validation
  // fails.
  const auto rendered = RunKiln({"render", graph.string(), "-o", (dir / "out").string()});
  EXPECT_EQ(rendered.status, kSuccess);
  EXPECT_NE(rendered.err.find("warning: "), std::string::npos) << rendered.err;
}

// Any image format the codecs read feeds an input; a picture that cannot be read fails the run
// unless missing resources are allowed, and the input then draws its colour.
TEST_F(GraphTemplateCliTest, InputsAreFedFromImageFilesOfEachFormat) {
  // The first graph serves as a source of pictures: it renders plain red in each format, and the
  // second graph then takes that file as its input.
  const fs::path tint = TintGraph();
  const fs::path filter = FilterGraph();
  for (const char* format : {"png", "jpg", "exr", "tga"}) {
    SCOPED_TRACE(format);
    const fs::path pictures = dir / "pictures";
    ASSERT_EQ(
        RunKiln({"render", tint.string(), "-o", pictures.string(), "--format", format, "--set", "tint=1,0,0"})
            .status,
        kSuccess);
    const fs::path picture = pictures / (std::string("picture.") + format);
    // Red (1, 0, 0) inverts to (0, 1, 1), while alpha stays at 1. The unfed grey would give 0.75
    // in each colour channel, so this result proves that the file was used.
    const ImageFile out = Render(filter, {"--input", "photo=" + picture.string()});
    // JPG's chroma rounding moves a saturated red by a few levels.
    EXPECT_LE(out.MaxDifference({0, 1, 1, 1}), std::string(format) == "jpg" ? 8.0f / 255 : 1.0f / 255);
  }
  // With nothing fed, the input draws its own 0.25 grey, and 1 - 0.25 = 0.75.
  EXPECT_LE(Render(filter, {}).MaxDifference({0.75f, 0.75f, 0.75f, 1}), 1.0f / 255);

  // Of the three names tried below, this one exists but does not decode; the other two are not
  // created by this test.
  WriteFile(dir / "broken.png", "not a picture");
  for (const char* bad : {"broken.png", "missing.png", "notes.txt"}) {
    SCOPED_TRACE(bad);
    // Earlier runs left a picture of exactly the 0.75 grey expected below, so a leftover file
    // could let that check pass.
    fs::remove_all(dir / "out");
    const auto failed = RunKiln({"render", filter.string(), "-o", (dir / "out").string(), "--input",
                                 "photo=" + (dir / bad).string()});
    EXPECT_EQ(failed.status, kFailure);
    EXPECT_NE(failed.err.find("--input photo="), std::string::npos) << failed.err;
    EXPECT_LE(Render(filter, {"--input", "photo=" + (dir / bad).string(), "--allow-missing"})
                  .MaxDifference({0.75f, 0.75f, 0.75f, 1}),
              1.0f / 255);
  }
  // An unknown id is a mistake in the command line and gives kUsage, unlike an unreadable picture,
  // which gives kFailure. No x.png is created either, yet the id is what gets reported.
  const auto unknown =
      RunKiln({"render", filter.string(), "-o", (dir / "out").string(), "--input", "face=x.png"});
  EXPECT_EQ(unknown.status, kUsage);
  EXPECT_NE(unknown.err.find("no Graph Input of the graph has the id 'face'; its inputs: photo."),
            std::string::npos)
      << unknown.err;
}

// The examples render with values by name, a preset and fed pictures, each into a picture of its size.
TEST_F(GraphTemplateCliTest, TheExamplesRenderWithValuesPresetsAndInputs) {
  // The examples are read where they lie in the source tree, while the pictures go to the test's
  // own folder.
  const fs::path examples = fs::path(KILN_SOURCE_DIR) / "examples";
  const fs::path samples = fs::path(KILN_SOURCE_DIR) / "resources/Kiln/Samples";
  WriteFile(dir / "preset.json", R"({"bricks": 2, "brickColor": "#c8a050"})");
  // output is the id of the Output node to check, which is also the name of its picture.
  struct Case {
    const char* graph;
    std::vector<std::string> args;
    const char* output;
  } cases[] = {
      {"brick-wall.kiln",
       {"--set", "bricks=8", "--input", "wear=" + (samples / "Mask.png").string()},
       "albedo"},
      {"brick-wall.kiln", {"--params", (dir / "preset.json").string()}, "albedo"},
      {"castle.kiln", {"--set", "towerShare=0.5"}, "albedo"},
      {"tint.kiln",
       {"--input", "photo=" + (samples / "Colors.png").string(), "--set", "strength=0.5"},
       "tinted"},
  };
  // Each case gets its own folder. Two cases render the brick wall to albedo.png, and in a shared
  // folder the first picture could stand in for the second.
  int i = 0;
  for (const Case& c : cases) {
    // The parentheses are needed: c.graph + " " would add two pointers, whereas " " + c.args[0]
    // makes a std::string first.
    SCOPED_TRACE(c.graph + (" " + c.args[0]));
    const fs::path out = dir / std::to_string(i++);
    std::vector<std::string> args = {"render", (examples / c.graph).string(), "-o", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = RunKiln(args);
    ASSERT_EQ(run.status, kSuccess) << run.err;
    // Success alone would let warnings pass. The examples have to render without a single message.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadImage(out / (std::string(c.output) + ".png")).width, 256);
  }
}

// When an instanced file loses an output, render goes on without its links, but fmt and expose do not
// rewrite the graph without them.
TEST_F(GraphTemplateCliTest, LinksLostToAChangedFileAreNotRewrittenAway) {
  const fs::path examples = fs::path(KILN_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "castle.kiln", dir / "castle.kiln");
  // The castle refers to the brick wall by file name, so the changed copy goes beside it under the
  // same name. Renaming the output id "albedo" takes away the output that the castle's links start
  // from.
  WriteFile(dir / "brick-wall.kiln",
            Replace(ReadFile(examples / "brick-wall.kiln"), R"(\\\"albedo\\\")", R"(\\\"colour\\\")"));
  // Makes sure the replacement found its text; otherwise the castle would load intact and nothing
  // would be refused.
  ASSERT_NE(ReadFile(dir / "brick-wall.kiln"), ReadFile(examples / "brick-wall.kiln"));
  const std::string stored = ReadFile(dir / "castle.kiln");
  const auto rendered = RunKiln({"render", (dir / "castle.kiln").string(), "-o", (dir / "out").string()});
  EXPECT_EQ(rendered.status, kSuccess) << rendered.err;
  EXPECT_NE(rendered.err.find("no longer has the output 'albedo' (slot 1); its links are dropped."),
            std::string::npos)
      << rendered.err;
  // Both commands would write over castle.kiln: fmt because -o names its own input, expose because
  // it works in place. The first element spells out its type so that the braced list can be
  // deduced.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"fmt", (dir / "castle.kiln").string(), "-o", (dir / "castle.kiln").string()},
        {"expose", (dir / "castle.kiln").string(), "GradientLinear.midPoint", "--as", "middle"}}) {
    const auto refused = RunKiln(args);
    EXPECT_EQ(refused.status, kFailure) << args[0];
    EXPECT_NE(refused.err.find("not rewriting the graph without these links."), std::string::npos)
        << refused.err;
    // Checked after each command, so a rewrite is blamed on the one that did it and the next
    // starts from the stored text.
    EXPECT_EQ(ReadFile(dir / "castle.kiln"), stored);
  }
}

// The castle instances the brick wall twice; a missing inner file draws black and fails the run
// unless missing resources are allowed; a loop across files is not rendered at all.
TEST_F(GraphTemplateCliTest, InstancesRenderAndTheirRefusalsFailTheRun) {
  const fs::path examples = fs::path(KILN_SOURCE_DIR) / "examples";
  // Copies of both files lie side by side, so the inner one can later be removed and replaced
  // without touching the examples.
  for (const char* file : {"castle.kiln", "brick-wall.kiln"}) fs::copy_file(examples / file, dir / file);
  const auto castle = RunKiln({"render", (dir / "castle.kiln").string(), "-o", (dir / "out").string()});
  ASSERT_EQ(castle.status, kSuccess) << castle.err;
  EXPECT_EQ(ReadImage(dir / "out" / "albedo.png").width, 256);
  const Value info = Engine::Json::Parse(RunKiln({"info", "--json", (dir / "castle.kiln").string()}).out)[0];
  // For an instance, info shows two things: what the inner graph exposes, and under "parameters"
  // the values this instance holds for it.
  EXPECT_EQ(info["nodes"][0]["instanceOf"]["exposedParameters"].size(), 5u);
  EXPECT_EQ(info["nodes"][0]["parameters"]["values"]["bricks"], 6);
  // An instance takes its inner graph's parameters as its own, by name.
  const std::string tower = "ca571e00-0000-4000-8000-000000000002";
  EXPECT_EQ(RunKiln({"render", (dir / "castle.kiln").string(), "-o", (dir / "set").string(), "--set",
                     tower + ".bricks=10"})
                .status,
            kSuccess);
  // The exact picture does not matter. That the pixels differ from the first render proves that
  // the value reached the inner graph.
  EXPECT_NE(ReadImage(dir / "set" / "albedo.png").pixels, ReadImage(dir / "out" / "albedo.png").pixels);
  const auto refused = RunKiln({"render", (dir / "castle.kiln").string(), "-o", (dir / "set").string(),
                                "--set", tower + ".bricks=many"});
  EXPECT_EQ(refused.status, kUsage);
  EXPECT_NE(refused.err.find("'bricks': 'many' is not an int"), std::string::npos) << refused.err;

  // From here on the castle points to a file that is gone.
  fs::remove(dir / "brick-wall.kiln");
  const auto missing = RunKiln({"render", (dir / "castle.kiln").string(), "-o", (dir / "out").string()});
  EXPECT_EQ(missing.status, kFailure);
  EXPECT_NE(missing.err.find("no graph file 'brick-wall.kiln'"), std::string::npos) << missing.err;
  EXPECT_EQ(
      RunKiln({"render", (dir / "castle.kiln").string(), "-o", (dir / "out").string(), "--allow-missing"})
          .status,
      kSuccess);

  // Puts a copy of the castle in the place of the brick wall, with its references turned to
  // castle.kiln. Each file now instances the other: castle.kiln -> brick-wall.kiln -> castle.kiln.
  WriteFile(dir / "brick-wall.kiln",
            Replace(ReadFile(examples / "castle.kiln"), "brick-wall.kiln", "castle.kiln"));
  // The runs above left an albedo.png here, which would make the last check fail whatever the loop
  // did.
  fs::remove_all(dir / "out");
  const auto loop = RunKiln({"render", (dir / "castle.kiln").string(), "-o", (dir / "out").string()});
  EXPECT_EQ(loop.status, kFailure);
  EXPECT_NE(loop.err.find("castle.kiln -> brick-wall.kiln -> castle.kiln is a loop across files"),
            std::string::npos)
      << loop.err;
  EXPECT_FALSE(fs::exists(dir / "out" / "albedo.png"));
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
