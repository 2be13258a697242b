#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <semaphore>
#include <sstream>

#include "CliTestSupport.h"
#include "KilnCli.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

namespace fs = std::filesystem;

using Rgba = std::array<float, 4>;

// Solid colour of the fixtures, and what a source that cannot be used gives instead.
constexpr Rgba kColor = {0.2f, 0.4f, 0.6f, 0.8f};
constexpr Rgba kBlack = {0, 0, 0, 0};
// The picture inside the resources folder, and the one beside it that no path may reach.
constexpr Rgba kWhite = {1, 1, 1, 1};

/// One bad input given to `kiln render`: graph files from tests/cli/fixtures (copied into the test's
/// folder, "@FIXTURES@" in them standing for the copy), the output folder, and what must come of it.
struct Row {
  const char* what;
  std::vector<const char*> graphs;
  int status;
  /// Each must be part of one "error: " line of standard error; none means standard error stays empty.
  std::vector<const char*> errors;
  /// The only new files below the row's folder, relative to the output folder; each image holds
  /// `pixel` everywhere.
  std::vector<const char*> written = {};
  Rgba pixel = kColor;
  /// Relative to the row's folder.
  const char* outputDir = "out";
  /// Folders made before the run, relative to the row's folder.
  std::vector<const char*> blockers = {};
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"not JSON",
       {"not-json.kiln"},
       kFailure,
       {"not-json.kiln: [json.exception.parse_error.101] parse error"}},
      {"truncated", {"truncated.kiln"}, kFailure, {"truncated.kiln: [json.exception.parse_error.101]"}},
      {"missing field",
       {"no-resolution.kiln"},
       kFailure,
       {"no-resolution.kiln: Missing field 'baseResolution'."}},
      {"empty type name",
       {"empty-type.kiln"},
       kFailure,
       {"empty-type.kiln: node 0f8fad5b-d9cb-469f-a165-70867728950e (no type name): Cannot deserialize the "
        "item, object type is invalid. Not rendering the graph without it."}},
      {"unknown type name",
       {"unknown-type.kiln"},
       kFailure,
       {"unknown-type.kiln: node 0f8fad5b-d9cb-469f-a165-70867728950e (Quorvel.Kiln.KNoSuchNode): Cannot "
        "deserialize the item, object type not found. Not rendering the graph without it."}},
      {"node type in the edge list",
       {"node-in-edges.kiln"},
       kFailure,
       {"node-in-edges.kiln: edge 0f8fad5b-d9cb-469f-a165-70867728950e (Quorvel.Kiln.KSolidColorNode): "
        "Cannot "
        "deserialize the item, object type Quorvel.Kiln.KSolidColorNode is not of the kind expected here."}},
      {"malformed GUID",
       {"malformed-guid.kiln"},
       kFailure,
       {"malformed-guid.kiln: Guid should contain 32 digits"}},
      {"repeated GUID",
       {"repeated-guid.kiln"},
       kFailure,
       {"repeated-guid.kiln: An item with the same key has already been added. Key: "
        "0f8fad5b-d9cb-469f-a165-70867728950e"}},
      {"edge into a missing slot id",
       {"missing-slot.kiln"},
       kFailure,
       {"missing-slot.kiln: 0 nodes and 1 edge could not be loaded"}},
      {"edge from an input slot into the same node",
       {"edge-from-input-slot.kiln"},
       kSuccess,
       {},
       {"color.png"},
       kBlack},
      {"enumeration number out of range", {"usage-out-of-range.kiln"}, kSuccess, {}, {"color.png"}},
      {"stored resolution outside 1..4096",
       {"resolution-5000.kiln"},
       kFailure,
       {"resolution-5000.kiln: 'baseResolution.x' is 5000, not an integer in 1..4096."}},
      {"connection loop",
       {"loop.kiln"},
       kFailure,
       {"loop.kiln: The graph has connection loop. Abort execution!"}},
      {"no Output node", {"no-output.kiln"}, kFailure, {"no-output.kiln: the graph has no Output node"}},
      {"output id leaving the folder",
       {"output-id-escapes.kiln"},
       kFailure,
       {"output-id-escapes.kiln: The output id \"../escaped\" is not a plain file name: it would write "
        "outside the output folder."}},
      {"output id repeated in a graph",
       {"repeated-output-id.kiln"},
       kFailure,
       {"repeated-output-id.kiln: Two Output nodes have the output id \"a\"."}},
      {"output id of an earlier graph",
       {"good.kiln", "usage-out-of-range.kiln"},
       kFailure,
       {"usage-out-of-range.kiln: The output id \"color\" is also used by an earlier graph of this run"},
       {"color.png"}},

      {"Load Texture inside the resources folder", {"texture.kiln"}, kSuccess, {}, {"color.png"}, kWhite},
      {"Load Texture path with ..", {"texture-escapes.kiln"}, kSuccess, {}, {"color.png"}, kBlack},
      {"Load Texture absolute path", {"texture-absolute.kiln"}, kSuccess, {}, {"color.png"}, kBlack},
      {"Load Texture missing", {"texture-missing.kiln"}, kSuccess, {}, {"color.png"}, kBlack},
      {"Load Texture not an image",
       {"texture-not-an-image.kiln"},
       kSuccess,
       {"Resources/Textures/NotAnImage.png"},
       {"color.png"},
       kBlack},
      {"Output To RT path with ..", {"target-escapes.kiln"}, kSuccess, {}, {"color.png"}, kBlack},
      {"Output To RT missing", {"target-missing.kiln"}, kSuccess, {}, {"color.png"}, kBlack},
      {"Output To RT broken descriptor",
       {"target-broken.kiln"},
       kSuccess,
       {"Resources/Targets/Broken.rtasset.json"},
       {"color.png"},
       kBlack},
      {"Output To RT plain asset",
       {"target-plain.kiln"},
       kSuccess,
       {"is of the plain kind"},
       {"color.png"},
       kBlack},
      {"Output To RT updatable asset", {"target.kiln"}, kSuccess, {}, {"color.png"}},

      {"a graph that fails to load does not stop the next",
       {"not-json.kiln", "good.kiln"},
       kFailure,
       {"not-json.kiln: [json.exception.parse_error.101]"},
       {"color.png"}},
      {"missing output folder is made", {"good.kiln"}, kSuccess, {}, {"color.png"}, kColor, "new/nested"},
      {"output folder under a file",
       {"good.kiln"},
       kFailure,
       {"cannot make the output folder"},
       {},
       kColor,
       "../fixtures/good.kiln/out"},
      {"a folder in the way of the image",
       {"good.kiln"},
       kFailure,
       {"color.png"},
       {},
       kColor,
       "out",
       {"out/color.png"}},
      // The first image is written before the second is found to be blocked: all or nothing.
      {"a folder in the way of a graph's second image",
       {"two-outputs.kiln"},
       kFailure,
       {"second.png"},
       {},
       kColor,
       "out",
       {"out/second.png"}},
  };
  return rows;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class BadInputTest : public CliTest {
 protected:
  // The fixtures are copied so that a write that escapes the output folder shows up as a new file
  // below the test's folder, and so that absolute paths in them can name the copy.
  void SetUp() override {
    CliTest::SetUp();
    fixtures = dir / "fixtures";
    const fs::path source = fs::path(KILN_SOURCE_DIR) / "tests/cli/fixtures";
    fs::copy(source, fixtures, fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(fixtures))
      if (entry.path().extension() == ".kiln")
        WriteFile(entry.path(), Replace(ReadFile(entry.path()), "@FIXTURES@", fixtures.string()));
  }

  fs::path fixtures;
};

// Rows run side by side, each in a folder of its own, since every run is a process that starts GL.
TEST_F(BadInputTest, EachBadInputGivesItsErrorAndWritesOnlyWhatItShould) {
  const auto& rows = Rows();
  const auto fixturesBefore = FilesUnder(fixtures);
  std::vector<fs::path> rowDirs;
  std::vector<std::set<std::string>> before;
  std::vector<std::future<CliResult>> results;
  std::counting_semaphore<> slots(4);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    rowDirs.push_back(dir / std::to_string(i));
    for (const char* blocker : row.blockers) fs::create_directories(rowDirs[i] / blocker);
    fs::create_directories(rowDirs[i]);
    before.push_back(FilesUnder(rowDirs[i]));
    std::vector<std::string> args = {"render"};
    for (const char* graph : row.graphs) args.push_back((fixtures / graph).string());
    args.insert(args.end(), {"-o", (rowDirs[i] / row.outputDir).lexically_normal().string()});
    results.push_back(std::async(std::launch::async, [&slots, args] {
      slots.acquire();
      CliResult result = RunKilnProcess(args);
      slots.release();
      return result;
    }));
  }

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.what);
    const CliResult result = results[i].get();
    const fs::path out = (rowDirs[i] / row.outputDir).lexically_normal();

    EXPECT_EQ(result.status, row.status) << result.err;
    const auto lines = Lines(result.err);
    for (const auto& line : lines)
      EXPECT_TRUE(line.starts_with("error: ") || line.starts_with("info: ")) << line;
    // One line per problem, each naming its graph.
    EXPECT_EQ(
        std::ranges::count_if(lines, [](const std::string& line) { return line.starts_with("error: "); }),
        static_cast<std::ptrdiff_t>(row.errors.size()))
        << result.err;
    for (const char* expected : row.errors)
      EXPECT_TRUE(std::ranges::any_of(lines,
                                      [&](const std::string& line) {
                                        return line.starts_with("error: ") &&
                                               line.find(expected) != line.npos;
                                      }))
          << "no error line with: " << expected << "\nstderr:\n"
          << result.err;

    std::set<std::string> expectedNew;
    std::string expectedOut;
    for (const char* file : row.written) {
      const fs::path path = out / file;
      expectedOut += path.string() + "\n";
      for (fs::path p = fs::relative(path, rowDirs[i]); !p.empty(); p = p.parent_path())
        if (!before[i].contains(p.generic_string())) expectedNew.insert(p.generic_string());
      const ImageFile image = ReadImage(path);
      EXPECT_EQ(image.width, 8) << file;
      EXPECT_LE(image.MaxDifference(row.pixel), 0.5f / 255) << file;
    }
    std::set<std::string> added;
    std::ranges::set_difference(FilesUnder(rowDirs[i]), before[i], std::inserter(added, added.end()));
    EXPECT_EQ(added, expectedNew);
    EXPECT_EQ(result.out, expectedOut);
  }
  EXPECT_EQ(FilesUnder(fixtures), fixturesBefore);
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
