#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CliTestNodes.h"
#include "CliTestSupport.h"
#include "KilnCli.h"
#include "engine/Log.h"
#include "graph/KGraph.h"
#include "graph/KGraphFile.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

using Engine::Json::Value;
using ::testing::HasSubstr;
using ::testing::StartsWith;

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
    good = WriteGraph("good.kiln",
                      GraphDocument({Probe(kA), Probe(kB)}, {EdgeElement(kE1, kA, 1, kB, 0)}, 64, 32));
    lossy = WriteGraph("lossy.kiln", GraphDocument({Probe(kA), NodeElement("KGoneNode", NodeJson(kB))},
                                                   {EdgeElement(kE1, kA, 1, kB, 0)}));
    loop = WriteGraph("loop.kiln", GraphDocument({Probe(kA), Probe(kB)}, {EdgeElement(kE1, kA, 1, kB, 0),
                                                                          EdgeElement(kE2, kB, 1, kA, 0)}));
    broken = dir / "broken.kiln";
    WriteFile(broken, "{\"graphDataSerialized\": ");
  }

  std::filesystem::path good, lossy, loop, broken;
  Engine::LogCapture log;
};

TEST_F(GraphCommandsTest, ValidateReportsEachGraphAndFailsForAnyProblem) {
  auto ok = RunKiln({"validate", good.string()});
  EXPECT_EQ(ok.status, kSuccess);
  EXPECT_EQ(ok.out, good.string() + ": 2 nodes, 1 edge, 64x32, low precision\n");

  auto all = RunKiln({"validate", lossy.string(), broken.string(), loop.string(), good.string()});
  EXPECT_EQ(all.status, kFailure);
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
  EXPECT_THAT(all.err.substr(all.err.find('\n') + 1), StartsWith("error: " + broken.string() + ": "));
  EXPECT_EQ(std::ranges::count(all.err, '\n'), 2);
  EXPECT_THAT(log.Errors(), ::testing::IsEmpty());
}

TEST_F(GraphCommandsTest, FmtWritesTheStoredFormAndReproducesItByteForByte) {
  auto first = RunKiln({"fmt", good.string()});
  ASSERT_EQ(first.status, kSuccess) << first.err;
  KGraph graph;
  KGraphFile::Load(good, graph);
  EXPECT_EQ(first.out, KGraphFile::Store(graph));

  const auto formatted = dir / "formatted.kiln";
  ASSERT_EQ(RunKiln({"fmt", good.string(), "-o", formatted.string()}).status, kSuccess);
  EXPECT_EQ(ReadFile(formatted), first.out);
  auto again = RunKiln({"fmt", formatted.string()});
  EXPECT_EQ(again.out, first.out);
}

TEST_F(GraphCommandsTest, FmtRefusesToRewriteWhatItCouldNotLoadWhole) {
  for (const auto& file : {lossy, broken}) {
    const std::string before = ReadFile(file);
    auto result = RunKiln({"fmt", file.string(), "-o", file.string()});
    EXPECT_EQ(result.status, kFailure) << file;
    EXPECT_THAT(result.err, StartsWith("error: " + file.string() + ": ")) << file;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(file), before) << file;
  }
  EXPECT_EQ(
      RunKiln({"fmt", lossy.string()}).err,
      "error: " + lossy.string() + ": node " + kB +
          " (Quorvel.Kiln.KGoneNode): Cannot deserialize the item, object type not found. Not rewriting "
          "the graph without it.\n");
}

// Files built to crash or quietly change the tool: every command refuses them with one line that
// names the file and, inside a node, the node and its field.
TEST_F(GraphCommandsTest, HostileFilesAreRefusedByEveryCommandWithOneLine) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  std::string deepDocument = GraphDocument({Probe(kA)}, {}).dump();
  deepDocument.insert(1, "\"a\":" + deep + ",");
  const auto deepFile = dir / "deep.kiln";
  WriteFile(deepFile, deepDocument);
  const auto deepNode =
      WriteGraph("deep-node.kiln",
                 GraphDocument({Element("Quorvel.Kiln.KCliProbeNode",
                                        "{\"guidString\":\"" + std::string(kA) + "\",\"x\":" + deep + "}")},
                               {}));
  const auto huge = WriteGraph(
      "huge.kiln",
      GraphDocument({Probe(kA), NodeElement("KSolidColorNode",
                                            NodeJson(kB, {{"color", {{"value", {{"r", 1e39}, {"g", 0}}}}}}))},
                    {}));
  const std::string hugeLine = "error: " + huge.string() + ": node " + kB +
                               " (Quorvel.Kiln.KSolidColorNode): Field 'color.value.r': Expected a number "
                               "within the range of a float, found 1e+39.";
  struct Case {
    std::filesystem::path file;
    std::string line;
  };
  for (const Case& c :
       {Case{deepFile, "error: " + deepFile.string() + ": The JSON nests arrays and objects deeper than 512"},
        Case{deepNode, "error: " + deepNode.string() +
                           ": node 1 of 1 (Quorvel.Kiln.KCliProbeNode): The JSON nests "
                           "arrays and objects deeper than 512"},
        Case{huge, hugeLine}}) {
    const std::vector<std::vector<std::string>> commands = {
        {"validate", c.file.string()},
        {"fmt", c.file.string(), "-o", (dir / "out").string()},
        {"render", c.file.string(), "-o", (dir / "out").string()}};
    for (const auto& command : commands) {
      SCOPED_TRACE(c.file.string() + " " + command[0]);
      const auto result = RunKiln(command);
      EXPECT_EQ(result.status, kFailure);
      EXPECT_THAT(result.err, StartsWith(c.line));
      EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
