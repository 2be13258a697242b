#include <gtest/gtest.h>

#include "CliTestSupport.h"
#include "KilnCli.h"
#include "graph/KGraphFile.h"
#include "nodes/KNodeExample.h"
#include "nodes/KNodeLibrary.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

namespace fs = std::filesystem;

using EveryKindRenderTest = CliTest;

// Every kind of the library, stored in a graph file with every input fed, renders through the
// command line at both precisions into a picture of the graph's size.
TEST_F(EveryKindRenderTest, EveryKindRendersFromAStoredGraph) {
  for (const KNodeKind& kind : KNodeLibrary::Entries()) {
    SCOPED_TRACE(kind.fullName);
    KNodeExample example(kind, 16);
    example.output->SetOutputId(KStringParameter("picture"));
    const fs::path file = dir / (std::string(kind.fullName) + ".kiln");
    WriteFile(file, KGraphFile::Store(*example.graph));
    for (const char* precision : {"--low-precision", "--high-precision"}) {
      SCOPED_TRACE(precision);
      const fs::path out = dir / "out" / precision;
      const auto run = RunKiln({"render", file.string(), "-o", out.string(), precision, "--format", "exr"});
      ASSERT_EQ(run.status, kSuccess) << run.err;
      const ImageFile image = ReadImage(out / "picture.exr");
      EXPECT_EQ(image.width, 16);
      EXPECT_EQ(image.height, 16);
    }
  }
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
