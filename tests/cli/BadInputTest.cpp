/*
 * Checks what the built program does with broken or unusual graph files: its exit status, both
 * output streams and the files it leaves behind. A table holds one case per row, and a single test
 * walks it twice. The first pass gives each row a folder, lists what is in it and starts the run
 * on a thread. The second waits for the results in row order and compares them with the table. The
 * runs share one copy of the fixtures, whose listing must be the same at the end.
 */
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
  /// Each must be part of one "error: " or "warning: " line of standard error; none means standard
  /// error stays empty.
  std::vector<const char*> errors;
  /// The only new files below the row's folder, relative to the output folder; each image holds
  /// `pixel` everywhere.
  std::vector<const char*> written = {};
  // Not read when `written` is empty; such rows name a colour only to reach the fields after it.
  Rgba pixel = kColor;
  /// Relative to the row's folder.
  const char* outputDir = "out";
  /// Folders made before the run, relative to the row's folder.
  std::vector<const char*> blockers = {};
  std::vector<const char*> options = {};
  int width = 8;
};

// Rows are filled by position, so one that sets a late field has to spell out those before it, as
// the clamped-resolution row does to reach `width`. A new field belongs at the end with a default,
// or the values in existing rows shift to other members. A row's index names its folder.
const std::vector<Row>& Rows() {
  // The status and the files are separate expectations. A texture that cannot be found still gives
  // a black `color.png` while the run fails, and `--allow-missing` turns the same graph into a
  // success with the message kept. Where `written` is left empty, not even the output folder may
  // appear as new.
  static const std::vector<Row> rows = {
      {"not JSON",
       {"not-json.kiln"},
       kFailure,
       {"not-json.kiln:1:1: syntax error while parsing value - invalid literal; last read: 'g'"}},
      {"truncated",
       {"truncated.kiln"},
       kFailure,
       {"truncated.kiln:6:538: syntax error while parsing value - invalid string: forbidden character after "
        "backslash; last read: '...-e07fc1f90ae7"}},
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
      {"two edges into one input",
       {"two-edges-into-one-input.kiln"},
       kFailure,
       {"two-edges-into-one-input.kiln: An item with the same key has already been added. Key: "
        "7c9e6679-7425-40de-944b-e07fc1f90ae7 slot 0"}},
      {"edge into a missing slot id",
       {"missing-slot.kiln"},
       kFailure,
       {"missing-slot.kiln: 0 nodes and 1 edge could not be loaded",
        "missing-slot.kiln: edge 16fd2706-8baf-433b-82eb-8c7fada847da: its input end names slot 7 of node "
        "7c9e6679-7425-40de-944b-e07fc1f90ae7 (Output), which has no such slot"}},
      {"edge from an input slot into the same node",
       {"edge-from-input-slot.kiln"},
       kSuccess,
       {},
       {"color.png"},
       kBlack},
      {"enumeration number out of range", {"usage-out-of-range.kiln"}, kSuccess, {}, {"color.png"}},
      {"stored resolution outside 1..4096 is clamped",
       {"resolution-5000.kiln"},
       kSuccess,
       {"warning: ", "resolution-5000.kiln: 'baseResolution.x' is 5000, outside 1..4096; using 4096."},
       {"color.png"},
       kColor,
       "out",
       {},
       {},
       4096},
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
      {"output id of an earlier graph: nothing is written",
       {"good.kiln", "usage-out-of-range.kiln"},
       kUsage,
       {"color.png to both ", "good.kiln output \"color\" and ",
        "usage-out-of-range.kiln output \"color\"; nothing was written"}},
      {"output ids of two graphs apart by name",
       {"good.kiln", "usage-out-of-range.kiln"},
       kSuccess,
       {},
       {"good-color.png", "usage-out-of-range-color.png"},
       kColor,
       "out",
       {},
       {"--name", "{graph}-{output}"}},

      {"Load Texture inside the resources folder", {"texture.kiln"}, kSuccess, {}, {"color.png"}, kWhite},
      {"Load Texture path with ..",
       {"texture-escapes.kiln"},
       kFailure,
       {"warning: ",
        "Load Texture 1e9b4c7d-6a2f-4d83-b1c5-8f3e0a7d2b96: 'Resources/../Secret' names no usable resource"},
       {"color.png"},
       kBlack},
      {"Load Texture absolute path",
       {"texture-absolute.kiln"},
       kFailure,
       {"does not begin with \"Resources/\""},
       {"color.png"},
       kBlack},
      {"Load Texture missing",
       {"texture-missing.kiln"},
       kFailure,
       {"'Resources/Textures/Missing' names no usable resource; searched ", "fixtures/Resources, "},
       {"color.png"},
       kBlack},
      {"Load Texture missing, allowed",
       {"texture-missing.kiln"},
       kSuccess,
       {"'Resources/Textures/Missing' names no usable resource"},
       {"color.png"},
       kBlack,
       "out",
       {},
       {"--allow-missing"}},
      {"Load Texture not an image",
       {"texture-not-an-image.kiln"},
       kFailure,
       {"error: Could not read image", "Resources/Textures/NotAnImage.png",
        "'Resources/Textures/NotAnImage' names no usable resource"},
       {"color.png"},
       kBlack},
      {"Output To RT path with ..",
       {"target-escapes.kiln"},
       kFailure,
       {"Output To RT "},
       {"color.png"},
       kBlack},
      {"Output To RT missing", {"target-missing.kiln"}, kFailure, {"Output To RT "}, {"color.png"}, kBlack},
      {"Output To RT broken descriptor",
       {"target-broken.kiln"},
       kFailure,
       {"Resources/Targets/Broken.rtasset.json"},
       {"color.png"},
       kBlack},
      {"Output To RT plain asset, allowed",
       {"target-plain.kiln"},
       kSuccess,
       {"warning: Render-texture asset", "is of the plain kind", "Output To RT "},
       {"color.png"},
       kBlack,
       "out",
       {},
       {"--allow-missing"}},
      {"Output To RT updatable asset", {"target.kiln"}, kSuccess, {}, {"color.png"}},

      {"a graph that fails to load does not stop the next",
       {"not-json.kiln", "good.kiln"},
       kFailure,
       {"not-json.kiln:1:1: "},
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

// Splits at newlines. A final newline adds no empty entry and empty text gives none at all, but a
// blank line in the middle becomes an empty string, which then fails the prefix check in the test.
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
    // Has to come first: the copy is placed below `dir`, which the base class sets up.
    CliTest::SetUp();
    fixtures = dir / "fixtures";
    const fs::path source = fs::path(KILN_SOURCE_DIR) / "tests/cli/fixtures";
    // Recursive because the graphs refer to images and assets in `Resources` below the fixtures
    // folder.
    fs::copy(source, fixtures, fs::copy_options::recursive);
    // Goes through the top folder only, so files in subfolders keep their bytes.
    for (const auto& entry : fs::directory_iterator(fixtures))
      if (entry.path().extension() == ".kiln")
        WriteFile(entry.path(), Replace(ReadFile(entry.path()), "@FIXTURES@", fixtures.string()));
  }

  fs::path fixtures;
};

// Rows run side by side, each in a folder of its own, since every run is a process that starts GL.
TEST_F(BadInputTest, EachBadInputGivesItsErrorAndWritesOnlyWhatItShould) {
  const auto& rows = Rows();
  // Taken before the first process starts, so that a file added by any run shows in the last
  // check.
  const auto fixturesBefore = FilesUnder(fixtures);
  std::vector<fs::path> rowDirs;
  std::vector<std::set<std::string>> before;
  std::vector<std::future<CliResult>> results;
  // Each row gets its own thread, but only four at a time get past acquire() to start a process.
  // The tasks use this object by reference, so it must outlive the last of them.
  std::counting_semaphore<> slots(4);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    rowDirs.push_back(dir / std::to_string(i));
    // Blockers are made before the listing below, so they count as old entries and not as
    // something the run wrote.
    for (const char* blocker : row.blockers) fs::create_directories(rowDirs[i] / blocker);
    fs::create_directories(rowDirs[i]);
    before.push_back(FilesUnder(rowDirs[i]));
    std::vector<std::string> args = {"render"};
    for (const char* graph : row.graphs) args.push_back((fixtures / graph).string());
    // Normalizing drops the `..`: in a row folder `5`, `5/../fixtures/good.kiln/out` becomes
    // `fixtures/good.kiln/out`, a path below a regular file, where no folder can be made. The
    // second loop builds the path in the same way, since standard output has to repeat it exactly.
    args.insert(args.end(), {"-o", (rowDirs[i] / row.outputDir).lexically_normal().string()});
    args.insert(args.end(), row.options.begin(), row.options.end());
    // `args` is copied because it ends with this iteration, while the thread may still be waiting
    // for a slot. `launch::async` is needed as well: the default policy may put a task off until
    // get(), and the runs would then go one by one.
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
    // Waits for this row's run. The checks below are EXPECT ones, so a failing row does not keep
    // the later ones from being looked at.
    const CliResult result = results[i].get();
    const fs::path out = (rowDirs[i] / row.outputDir).lexically_normal();

    EXPECT_EQ(result.status, row.status) << result.err;
    const auto lines = Lines(result.err);
    for (const auto& line : lines)
      EXPECT_TRUE(line.starts_with("error: ") || line.starts_with("warning: ") || line.starts_with("info: "))
          << line;
    // A bare success has to be silent: a row whose run warns must list part of the warning even
    // when the status is kSuccess.
    if (row.errors.empty()) {
      EXPECT_EQ(result.err, "");
    }
    for (const char* expected : row.errors)
      EXPECT_TRUE(std::ranges::any_of(lines,
                                      [&](const std::string& line) {
                                        return (line.starts_with("error: ") ||
                                                line.starts_with("warning: ")) &&
                                               line.find(expected) != line.npos;
                                      }))
          << "no error line with: " << expected << "\nstderr:\n"
          << result.err;

    std::set<std::string> expectedNew;
    std::string expectedOut;
    for (const char* file : row.written) {
      const fs::path path = out / file;
      expectedOut += path.string() + "\n";
      // Expects the new parent folders too: `new/nested/color.png` adds itself, `new/nested` and
      // `new`, then the parent is empty and the loop ends. The path must be relative for that, as
      // the parent of a root is the root itself. Entries made as blockers are skipped.
      for (fs::path p = fs::relative(path, rowDirs[i]); !p.empty(); p = p.parent_path())
        if (!before[i].contains(p.generic_string())) expectedNew.insert(p.generic_string());
      const ImageFile image = ReadImage(path);
      EXPECT_EQ(image.width, row.width) << file;
      // Half a step of an 8-bit sample, about 0.002. The fixture colour falls on whole steps, 0.2
      // * 255 = 51 up to 0.8 * 255 = 204, so only the rounding of floats is left.
      EXPECT_LE(image.MaxDifference(row.pixel), 0.5f / 255) << file;
    }
    std::set<std::string> added;
    std::ranges::set_difference(FilesUnder(rowDirs[i]), before[i], std::inserter(added, added.end()));
    // The whole sets are compared, so a missing file fails like an extra one. An image written to
    // `../escaped` from `out` would land in the row's folder and show up here.
    EXPECT_EQ(added, expectedNew);
    EXPECT_EQ(result.out, expectedOut);
  }
  // Has to wait for the loop above: only after the last get() is no run left that could still
  // write.
  EXPECT_EQ(FilesUnder(fixtures), fixturesBefore);
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
