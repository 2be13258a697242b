/*
 * Checks that a material usage keeps its stored number, its member name and its command-line name
 * in step across the fmt, info and render commands. One table drives both sides: the fixture
 * builds a graph with an Output for each row, and the first test walks the same rows in the same
 * order to check what the commands print and write. The second test goes the other way, from a
 * member name given on the command line to the name of the file rendered.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "KilnCli.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

using Engine::Json::Value;

// One row ties together the number stored in the graph, the name the text form of info prints and
// the name that --usage takes and info --json gives.
struct UsageCase {
  int number;
  const char* member;
  const char* cliName;
};

// The numbers are what graphs store, so they may never move.
const UsageCase kMaterialUsages[] = {
    {4, "Roughness", "roughness"}, {5, "Metallic", "metallic"}, {6, "AmbientOcclusion", "ambient-occlusion"},
    {7, "Emission", "emission"},   {8, "Opacity", "opacity"},
};

class UsagesTest : public CliTest {
 protected:
  /// One Solid Color into an Output per material usage, each Output named after its usage's number.
  std::filesystem::path MaterialGraph() {
    std::vector<Value> nodes = {
        NodeElement("KSolidColorNode", NodeJson("00000000-0000-4000-8000-000000000001"))};
    std::vector<Value> edges;
    for (const auto& c : kMaterialUsages) {
      // The prefix leaves room for one digit, so usage 4 gives a node GUID ending in 014 and,
      // below, an edge GUID ending in 024. A usage of 10 or more would make both one digit too
      // long.
      const std::string guid = "00000000-0000-4000-8000-00000000001" + std::to_string(c.number);
      nodes.push_back(NodeElement("KOutputNode",
                                  NodeJson(guid, {{"outputId", {{"value", "o" + std::to_string(c.number)}}},
                                                  {"usage", {{"value", c.number}}}})));
      edges.push_back(EdgeElement("00000000-0000-4000-8000-00000000002" + std::to_string(c.number),
                                  "00000000-0000-4000-8000-000000000001", 0, guid, 0));
    }
    return WriteGraph("material.kiln", GraphDocument(nodes, edges));
  }
};

TEST_F(UsagesTest, MaterialUsagesKeepTheirNumbersAndAreNamedByEveryCommand) {
  const auto graph = MaterialGraph();

  const auto formatted = RunKiln({"fmt", graph.string()});
  ASSERT_EQ(formatted.status, kSuccess) << formatted.err;
  WriteFile(dir / "again.kiln", formatted.out);
  // Formatting text that is already formatted must change nothing.
  EXPECT_EQ(RunKiln({"fmt", (dir / "again.kiln").string()}).out, formatted.out);

  // The formatted copy is read, not the first graph, so the numbers seen here have been through
  // fmt.
  const auto info = RunKiln({"info", "--json", (dir / "again.kiln").string()});
  ASSERT_EQ(info.status, kSuccess) << info.err;
  const Value outputs = Value::parse(info.out)[0]["outputs"];
  // The loop below indexes `outputs` by table row, so a different count has to stop the test.
  // Outputs are expected in the order the nodes were added.
  ASSERT_EQ(outputs.size(), std::size(kMaterialUsages));
  const auto text = RunKiln({"info", (dir / "again.kiln").string()});
  for (std::size_t i = 0; i < std::size(kMaterialUsages); ++i) {
    const auto& c = kMaterialUsages[i];
    SCOPED_TRACE(c.member);
    EXPECT_EQ(outputs[i]["usage"], c.cliName);
    EXPECT_THAT(text.out,
                ::testing::HasSubstr("    usage = " + std::to_string(c.number) + " (" + c.member + ")\n"));

    // A directory for each usage keeps earlier renders out of the listing. Usage 6 must leave
    // exactly ambient-occlusion.png there, which shows that the other Outputs were filtered out.
    const auto out = dir / ("out-" + std::to_string(c.number));
    const auto render = RunKiln(
        {"render", graph.string(), "-o", out.string(), "--usage", c.cliName, "--name", "{usage}", "-q"});
    ASSERT_EQ(render.status, kSuccess) << render.err;
    EXPECT_EQ(FilesUnder(out), std::set<std::string>{std::string(c.cliName) + ".png"});
  }
}

TEST_F(UsagesTest, SetNamesAMaterialUsageByItsMemberName) {
  const auto graph = WriteGraph(
      "one.kiln",
      GraphDocument(
          {NodeElement("KSolidColorNode", NodeJson("00000000-0000-4000-8000-000000000001")),
           NodeElement("KOutputNode", NodeJson("00000000-0000-4000-8000-000000000002"))},
          {EdgeElement("00000000-0000-4000-8000-000000000003", "00000000-0000-4000-8000-000000000001", 0,
                       "00000000-0000-4000-8000-000000000002", 0)}));
  // The member AmbientOcclusion is given in lower case and without the hyphen of its command-line
  // name, yet the file name must come out with the hyphen.
  const auto render = RunKiln({"render", graph.string(), "-o", (dir / "out").string(), "--set",
                               "Output.usage=ambientocclusion", "--name", "{output}-{usage}", "-q"});
  ASSERT_EQ(render.status, kSuccess) << render.err;
  EXPECT_EQ(FilesUnder(dir / "out"), std::set<std::string>{"output-ambient-occlusion.png"});
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
