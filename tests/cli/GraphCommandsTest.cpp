/*
 * Runs the validate, fmt, render, info and new commands through RunKiln and compares exit status,
 * output and error text with what is expected. Each test starts from four small graphs that SetUp
 * writes into the test's directory: a sound one, one with a node of unknown type, one whose edges
 * form a ring and one cut off in mid-document. Later tests add files of their own or read fixtures
 * from the source tree. The expected strings repeat GUIDs, slot numbers and sizes from those
 * inputs, so a change to an input has to be carried into the expectations.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CliTestNodes.h"
#include "CliTestSupport.h"
#include "KilnCli.h"
#include "engine/Log.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "graph/KGraphFile.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

using Engine::Json::Value;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// kA and kB serve as node GUIDs, kE1 and kE2 as edge GUIDs. The info test also expects kA and kB
// as nodes in the options.kiln fixture, so new values here need the same change in that file.
constexpr const char* kA = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr const char* kE1 = "16fd2706-8baf-433b-82eb-8c7fada847da";
constexpr const char* kE2 = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";

Value Probe(const char* guid) { return NodeElement("KCliProbeNode", NodeJson(guid)); }

class GraphCommandsTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    RegisterCliTestKinds();
    // Sized 64x32 so that its report stands apart from those of lossy and loop, which give no size
    // and are reported as 16x16.
    good = WriteGraph("good.kiln",
                      GraphDocument({Probe(kA), Probe(kB)}, {EdgeElement(kE1, kA, 1, kB, 0)}, 64, 32));
    // The edge ends at the node whose type is unknown, so losing that one node costs the edge as
    // well: two nodes and one edge in the file become one node and no edges.
    lossy = WriteGraph("lossy.kiln", GraphDocument({Probe(kA), NodeElement("KGoneNode", NodeJson(kB))},
                                                   {EdgeElement(kE1, kA, 1, kB, 0)}));
    // Slot 1 of each probe feeds slot 0 of the other, which puts both nodes on the loop.
    loop = WriteGraph("loop.kiln", GraphDocument({Probe(kA), Probe(kB)}, {EdgeElement(kE1, kA, 1, kB, 0),
                                                                          EdgeElement(kE2, kB, 1, kA, 0)}));
    broken = dir / "broken.kiln";
    WriteFile(broken, "{\"graphDataSerialized\": ");
  }

  std::filesystem::path good, lossy, loop, broken;
  // As a member it captures the engine's log for the whole test, which lets a test show that a
  // problem was reported by the command and not logged as well.
  Engine::LogCapture log;
};

TEST_F(GraphCommandsTest, ValidateReportsEachGraphAndFailsForAnyProblem) {
  auto ok = RunKiln({"validate", good.string()});
  EXPECT_EQ(ok.status, kSuccess);
  EXPECT_EQ(ok.out, good.string() + ": 2 nodes, 1 edge, 64x32, low precision\n");

  // The bad files come before the good one on purpose: the good graph's line at the end of the
  // output shows that a failure does not stop the run.
  auto all = RunKiln({"validate", lossy.string(), broken.string(), loop.string(), good.string()});
  EXPECT_EQ(all.status, kFailure);
  // Reports follow the order of the arguments. The broken file has no entry, since nothing of it
  // could be loaded, while the lossy one is still described by what remained. Loop findings belong
  // to this output and not to the error text.
  EXPECT_EQ(all.out, lossy.string() +
                         ": 1 node, 0 edges, 16x16, low precision\n"
                         "  dropped while loading: 1 node, 1 edge\n" +
                         loop.string() +
                         ": 2 nodes, 2 edges, 16x16, low precision\n"
                         "  on a connection loop: KCliProbeNode " +
                         kA +
                         "\n"
                         "  on a connection loop: KCliProbeNode " +
                         kB + "\n" + good.string() + ": 2 nodes, 1 edge, 64x32, low precision\n");
  // One line per problem, each naming the graph and the element.
  EXPECT_EQ(all.err.substr(0, all.err.find('\n') + 1),
            "error: " + lossy.string() + ": node " + kB +
                " (Quorvel.Kiln.KGoneNode): Cannot deserialize the item, object type not found.\n");
  // Everything after the first newline has to be the broken file's line. Together with the count
  // of two newlines below, this shows that the loop graph adds nothing to the error text.
  EXPECT_THAT(all.err.substr(all.err.find('\n') + 1), StartsWith("error: " + broken.string() + ":1:25: "));
  EXPECT_EQ(std::ranges::count(all.err, '\n'), 2);
  EXPECT_THAT(log.Errors(), ::testing::IsEmpty());
}

// Compares three routes to the same bytes: the command's output, the library's Store and a file
// written with -o.
TEST_F(GraphCommandsTest, FmtWritesTheStoredFormAndReproducesItByteForByte) {
  auto first = RunKiln({"fmt", good.string()});
  ASSERT_EQ(first.status, kSuccess) << first.err;
  KGraph graph;
  KGraphFile::Load(good, graph);
  EXPECT_EQ(first.out, KGraphFile::Store(graph));

  const auto formatted = dir / "formatted.kiln";
  ASSERT_EQ(RunKiln({"fmt", good.string(), "-o", formatted.string()}).status, kSuccess);
  EXPECT_EQ(ReadFile(formatted), first.out);
  // Formatting what was already formatted must change nothing, otherwise each run of fmt would
  // touch the file again.
  auto again = RunKiln({"fmt", formatted.string()});
  EXPECT_EQ(again.out, first.out);
}

TEST_F(GraphCommandsTest, FmtRefusesToRewriteWhatItCouldNotLoadWhole) {
  // Input and output are the same path here, the case in which a careless rewrite would destroy
  // the user's only copy. The bytes are read beforehand and compared afterwards.
  for (const auto& file : {lossy, broken}) {
    const std::string before = ReadFile(file);
    auto result = RunKiln({"fmt", file.string(), "-o", file.string()});
    EXPECT_EQ(result.status, kFailure) << file;
    EXPECT_THAT(result.err, StartsWith("error: " + file.string() + ":")) << file;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(file), before) << file;
  }
  // The load error is the one validate gives, followed by the sentence that explains why fmt
  // stops. Without -o the graph is refused just the same.
  EXPECT_EQ(
      RunKiln({"fmt", lossy.string()}).err,
      "error: " + lossy.string() + ": node " + kB +
          " (Quorvel.Kiln.KGoneNode): Cannot deserialize the item, object type not found. Not rewriting "
          "the graph without it.\n");
}

// Files built to crash or quietly change the tool: every command refuses them with one line that
// names the file and, inside a node, the node and its field.
TEST_F(GraphCommandsTest, HostileFilesAreRefusedByEveryCommandWithOneLine) {
  // 100000 levels against a limit of 512, so the refusal has to come from counting the depth while
  // parsing and not from running out of stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  std::string deepDocument = GraphDocument({Probe(kA)}, {}).dump();
  // Position 1 is just behind the opening brace, so the nested value becomes the first member of
  // the document and the rest stays well formed.
  deepDocument.insert(1, "\"a\":" + deep + ",");
  const auto deepFile = dir / "deep.kiln";
  WriteFile(deepFile, deepDocument);
  // Here the nesting sits inside the node's own JSON, which the document carries as a string. The
  // outer parse sees a shallow file, and the limit is met when the node's text is parsed, so the
  // message can name the node.
  const auto deepNode =
      WriteGraph("deep-node.kiln",
                 GraphDocument({Element("Quorvel.Kiln.KCliProbeNode",
                                        "{\"guidString\":\"" + std::string(kA) + "\",\"x\":" + deep + "}")},
                               {}));
  // 1e39 is a valid JSON number and a valid double, but the largest float is about 3.4e38. The
  // value has to be refused as it is narrowed, or it would turn into infinity.
  const auto huge = WriteGraph(
      "huge.kiln",
      GraphDocument({Probe(kA), NodeElement("KSolidColorNode",
                                            NodeJson(kB, {{"color", {{"value", {{"r", 1e39}, {"g", 0}}}}}}))},
                    {}));
  // The path 'color.value.r' leads from the node's field down to the number at fault. The node is
  // named by GUID because its text could be parsed.
  const std::string hugeLine = "error: " + huge.string() + ": node " + kB +
                               " (Quorvel.Kiln.KSolidColorNode): Field 'color.value.r': Expected a number "
                               "within the range of a float, found 1e+39.";
  // An element whose type record is empty once sent validate's own checks into a null member.
  Value untyped = Element(std::nullopt, "{}");
  // The record is present but has no type name in it, which is a different case from a missing
  // record.
  untyped["typeInfo"] = Value::object();
  const auto untypedFile = WriteGraph("untyped.kiln", GraphDocument({untyped}, {}));
  struct Case {
    std::filesystem::path file;
    std::string line;
  };
  // Two of the nodes are named by position, "node 1 of 1", as no GUID is to be had: one has none
  // in its text, the other's text is refused before its GUID can be used.
  for (const Case& c :
       {Case{deepFile, "error: " + deepFile.string() + ": The JSON nests arrays and objects deeper than 512"},
        Case{untypedFile,
             "error: " + untypedFile.string() +
                 ": node 1 of 1 (no type name): Cannot deserialize the item, object type is invalid."},
        Case{deepNode, "error: " + deepNode.string() +
                           ": node 1 of 1 (Quorvel.Kiln.KCliProbeNode): The JSON nests "
                           "arrays and objects deeper than 512"},
        Case{huge, hugeLine}}) {
    // fmt and render share one output path, so a single check after the loops shows that neither
    // left a file behind.
    const std::vector<std::vector<std::string>> commands = {
        {"validate", c.file.string()},
        {"fmt", c.file.string(), "-o", (dir / "out").string()},
        {"render", c.file.string(), "-o", (dir / "out").string()}};
    for (const auto& command : commands) {
      SCOPED_TRACE(c.file.string() + " " + command[0]);
      const auto result = RunKiln(command);
      EXPECT_EQ(result.status, kFailure);
      // Compares the beginning alone, because a command may add its own ending, as fmt does when
      // it says that it is not rewriting the graph.
      EXPECT_THAT(result.err, StartsWith(c.line));
      EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing

namespace Quorvel::Kiln::Cli::Testing {
namespace {

// These files belong to the source tree and are shared between tests, so commands that write must
// direct their output into the test's directory.
std::filesystem::path Fixture(const char* name) {
  return std::filesystem::path(KILN_SOURCE_DIR) / "tests/cli/fixtures" / name;
}

// Covers graphs that load in full but hold something doubtful. Plain validate prints warnings and
// succeeds; with --strict the same file fails.
TEST_F(GraphCommandsTest, ValidateWarnsOfWhatLoadsButIsWrongAndFailsForItWhenStrict) {
  // "valu" sits beside the real "value", one level below the node's fields, to show that unread
  // members are also found inside nested records.
  const Value color = {{"value", {{"r", 1.0}, {"g", 0.0}, {"b", 0.0}, {"a", 1.0}}}, {"valu", 1}};
  // Stores both the misspelt and the proper name, so the node has its colour and the extra member
  // is the thing to report.
  Value doc = GraphDocument(
      {NodeElement("KSolidColorNode", NodeJson(kA, {{"colour", color}, {"color", color}}))}, {});
  doc["baseResolution"]["x"] = 9000;
  doc["extra"] = true;
  const auto typos = WriteGraph("typos.kiln", doc);
  // The edge is given the GUID of its own source node. Nodes and edges are kept apart when
  // loading, so the file loads and the clash comes out as a warning.
  const auto sharedGuid = WriteGraph(
      "shared-guid.kiln",
      GraphDocument({NodeElement("KSolidColorNode", NodeJson(kA)), NodeElement("KInvertNode", NodeJson(kB))},
                    {EdgeElement(kA, kA, 0, kB, 0)}));
  // One value is outside its range, one enumeration number has no member, one output id is empty
  // and one input is unconnected. The last three concern the same Output node, which shows that a
  // node's first warning does not hide the others.
  const auto unkept = WriteGraph(
      "unkept.kiln", GraphDocument({NodeElement("KBrickNode", NodeJson(kA, {{"gapSize", {{"value", 3.0}}}})),
                                    NodeElement("KOutputNode", NodeJson(kB, {{"outputId", {{"value", ""}}},
                                                                             {"usage", {{"value", 9}}}}))},
                                   {}));
  // Each list is complete and in the order of printing. An entry may be just part of its line, but
  // an additional or missing warning fails the case.
  const std::vector<std::pair<std::filesystem::path, std::vector<std::string>>> cases = {
      {typos,
       {"'baseResolution.x' is 9000, outside 1..4096; using 4096.",
        "the graph: stored member 'extra' is read by no field of the graph asset.",
        std::string("node ") + kA + ": stored member 'colour' is read by no field of KSolidColorNode.",
        std::string("node ") + kA + ": stored member 'color.valu' is read by no field of KSolidColorNode."}},
      {Fixture("edge-from-input-slot.kiln"), {"links slots of the wrong direction"}},
      {sharedGuid, {std::string("edge ") + kA + " has the GUID of node " + kA + " (Solid Color)"}},
      // What render refuses or its setters would not have kept.
      {unkept,
       {std::string("node ") + kA + " (Brick): 'gapSize' is 3.0, outside 0.0 to 1.0",
        std::string("node ") + kB +
            " (Output): 'usage' is 9, which names no member (None 0, Albedo 1, Height 2, Normal 3, "
            "Roughness 4, Metallic 5, AmbientOcclusion 6, Emission 7, Opacity 8).",
        std::string("node ") + kB + " (Output) has an empty output id; render refuses to save it.",
        std::string("node ") + kB + " (Output) has nothing connected to its input; it saves black."}},
      {Fixture("repeated-output-id.kiln"), {"2 Output nodes have the output id \"a\""}},
      {Fixture("texture-missing.kiln"), {"'Resources/Textures/Missing' names no usable resource; searched "}},
  };
  for (const auto& [file, warnings] : cases) {
    SCOPED_TRACE(file.filename().string());
    const auto result = RunKiln({"validate", file.string()});
    EXPECT_EQ(result.status, kSuccess) << result.err;
    std::vector<std::string> lines;
    std::istringstream out(result.out);
    // The prefix "  warning: " is 11 characters long, so substr(11) leaves the message itself.
    for (std::string line; std::getline(out, line);)
      if (line.starts_with("  warning: ")) lines.push_back(line.substr(11));
    // Stops here when the counts differ, since the next loop uses one index for both lists.
    ASSERT_EQ(lines.size(), warnings.size()) << result.out;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_THAT(lines[i], HasSubstr(warnings[i]));
    EXPECT_EQ(RunKiln({"validate", "--strict", file.string()}).status, kFailure);
  }
  // The counterpart to the cases above: a graph without warnings has to pass under --strict too.
  EXPECT_EQ(RunKiln({"validate", "--strict", Fixture("options.kiln").string()}).status, kSuccess);
}

// The expanded layout is read as the canonical one, and storing either gives the canonical bytes.
TEST_F(GraphCommandsTest, TheExpandedLayoutLoadsAsTheCanonicalOneAndFormatsBackToItsBytes) {
  // Both files must be stored in canonical form already, because the first check compares fmt's
  // output with their bytes. A change to the stored format means formatting them anew.
  for (const auto* example : {"examples/two-outputs.kiln", "tests/cli/fixtures/options.kiln"}) {
    SCOPED_TRACE(example);
    const auto canonical = std::filesystem::path(KILN_SOURCE_DIR) / example;
    const auto same = RunKiln({"fmt", canonical.string()});
    ASSERT_EQ(same.status, kSuccess) << same.err;
    EXPECT_EQ(same.out, ReadFile(canonical));

    const auto expanded = dir / "expanded.kiln";
    ASSERT_EQ(RunKiln({"fmt", "--expanded", canonical.string(), "-o", expanded.string()}).status, kSuccess);
    // In the canonical layout jsonData is a string holding JSON. Expanded, it is an object, both
    // for the graph data and for the nodes within it.
    const Value doc = Value::parse(ReadFile(expanded));
    EXPECT_TRUE(doc["graphDataSerialized"]["jsonData"].is_object());
    EXPECT_TRUE(doc["graphDataSerialized"]["jsonData"]["nodesSerialized"][0]["jsonData"].is_object());
    EXPECT_EQ(RunKiln({"fmt", expanded.string()}).out, same.out);
    // The two reports should differ in the file name alone, so the canonical path is replaced
    // before they are compared.
    EXPECT_EQ(
        RunKiln({"info", "--json", expanded.string()}).out,
        Replace(RunKiln({"info", "--json", canonical.string()}).out, canonical.string(), expanded.string()));

    // A mix of both, as a hand edit leaves it: one node expanded, the rest as text.
    Value mixed = Value::parse(ReadFile(canonical));
    // The graph data is parsed out of its string, its first node is turned into an object, and the
    // result goes back in as a string. The reader therefore has to decide the layout for each
    // element and not once for the file.
    Value data = Value::parse(mixed["graphDataSerialized"]["jsonData"].get<std::string>());
    data["nodesSerialized"][0]["jsonData"] =
        Value::parse(data["nodesSerialized"][0]["jsonData"].get<std::string>());
    mixed["graphDataSerialized"]["jsonData"] = data.dump();
    EXPECT_EQ(RunKiln({"fmt", WriteGraph("mixed.kiln", mixed).string()}).out, same.out);
  }
}

TEST_F(GraphCommandsTest, InfoDescribesNodesParametersLinksAndOutputs) {
  const auto file = Fixture("options.kiln");
  const auto json = RunKiln({"info", "--json", file.string()});
  ASSERT_EQ(json.status, kSuccess) << json.err;
  // The JSON form is an array with one entry for each file, even when a single file is given.
  const Value graphs = Value::parse(json.out);
  ASSERT_EQ(graphs.size(), 1u);
  const Value& g = graphs[0];
  EXPECT_EQ(g["graph"], file.string());
  EXPECT_EQ(g["resolution"], Value({{"width", 8}, {"height", 8}}));
  EXPECT_EQ(g["highPrecision"], false);
  ASSERT_EQ(g["nodes"].size(), 6u);
  EXPECT_EQ(g["nodes"][0]["guid"], kA);
  EXPECT_EQ(g["nodes"][0]["class"], "KSolidColorNode");
  EXPECT_EQ(g["nodes"][0]["title"], "Solid Color");
  EXPECT_EQ(g["nodes"][0]["parameters"]["color"], Value({{"r", 0.2}, {"g", 0.4}, {"b", 0.6}, {"a", 0.8}}));
  EXPECT_EQ(g["nodes"][1]["parameters"]["seed"], 1);
  EXPECT_EQ(g["nodes"][0]["slots"][0],
            Value({{"id", 0}, {"name", "Output Color"}, {"direction", "output"}, {"dataType", "RGBA"}}));
  ASSERT_EQ(g["edges"].size(), 4u);
  EXPECT_EQ(g["edges"][0]["from"], Value({{"node", kA}, {"slot", 0}}));
  EXPECT_EQ(g["edges"][0]["to"], Value({{"node", kB}, {"slot", 0}}));
  // This GUID differs from kB in its last digit alone. Note also that usage is a lower-case name
  // here, while the text form shows the parameter as a number and member name, "2 (Height)".
  EXPECT_EQ(g["outputs"][1],
            Value({{"id", "height"}, {"usage", "height"}, {"node", "7c9e6679-7425-40de-944b-e07fc1f90ae8"}}));

  const auto text = RunKiln({"info", file.string(), good.string()});
  EXPECT_EQ(text.status, kSuccess) << text.err;
  EXPECT_THAT(
      text.out,
      StartsWith(file.string() + ": 8x8, low precision, 6 nodes, 4 edges\n  " + kA +
                 "  Solid Color (KSolidColorNode)\n    color = {\"r\":0.2,\"g\":0.4,\"b\":0.6,\"a\":0.8}\n"));
  EXPECT_THAT(text.out, HasSubstr("    usage = 2 (Height)\n    input 0 <- "
                                  "3e7a9c1d-2b4f-4d6e-8a0c-5f1b3d7e9a2c (Perlin Noise) slot 0\n"));
  EXPECT_THAT(text.out, HasSubstr("  outputs:\n    albedo  usage albedo  node " + std::string(kB) + "\n"));
  EXPECT_THAT(text.out, HasSubstr(good.string() + ": 64x32, low precision, 2 nodes, 1 edge\n"));

  // Unlike fmt, info still shows a graph that lost elements, but reports failure. The good file
  // after the two bad ones must appear as well.
  const auto failed = RunKiln({"info", broken.string(), lossy.string(), good.string()});
  EXPECT_EQ(failed.status, kFailure);
  EXPECT_THAT(failed.err, HasSubstr("error: " + lossy.string() + ": node " + kB +
                                    " (Quorvel.Kiln.KGoneNode): Cannot deserialize the item, object type not "
                                    "found. Showing the graph without it.\n"));
  EXPECT_THAT(failed.out, HasSubstr(good.string()));
}

TEST_F(GraphCommandsTest, NewWritesAnEmptyGraphWithTheNewGraphDefaultsAndReplacesNothing) {
  const auto made = RunKiln({"new"});
  ASSERT_EQ(made.status, kSuccess) << made.err;
  KGraph graph;
  // The name passed to Parse is used for messages; no such file exists.
  KGraphFile::Parse(made.out, "new.kiln", graph);
  EXPECT_EQ(graph.BaseResolution(), Engine::Vector2Int(512, 512));
  EXPECT_TRUE(graph.UseHighPrecision());
  EXPECT_TRUE(graph.GraphData()->Nodes().empty());

  const auto file = dir / "small.kiln";
  ASSERT_EQ(RunKiln({"new", "-o", file.string(), "--resolution", "64x32", "--low-precision"}).status,
            kSuccess);
  // Loads into the graph that still holds 512x512 and high precision, so both values must come
  // from the file for the next checks to pass.
  KGraphFile::Load(file, graph);
  EXPECT_EQ(graph.BaseResolution(), Engine::Vector2Int(64, 32));
  EXPECT_FALSE(graph.UseHighPrecision());

  const std::string before = ReadFile(good);
  // The target exists, so the command must fail before it opens the file for writing. The bytes
  // compared afterwards would show even a truncation.
  const auto refused = RunKiln({"new", "-o", good.string()});
  EXPECT_EQ(refused.status, kFailure);
  EXPECT_EQ(refused.err, "error: " + good.string() + " exists; not replacing it with an empty graph.\n");
  EXPECT_EQ(ReadFile(good), before);
  // 5000 is above the limit of 4096. On the command line that is a usage error, whereas a stored
  // resolution beyond the limit is clamped with a warning.
  EXPECT_EQ(RunKiln({"new", "--resolution", "5000"}).status, kUsage);
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
