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
  EXPECT_THAT(all.err, StartsWith("error: " + broken.string() + ":1:25: "));
  EXPECT_THAT(log.Errors(), ::testing::ElementsAre(HasSubstr("object type not found")));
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
    EXPECT_THAT(result.err, StartsWith("error: " + file.string() + ":")) << file;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(file), before) << file;
  }
  EXPECT_THAT(RunKiln({"fmt", lossy.string()}).err, HasSubstr("1 node and 1 edge could not be loaded"));
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
