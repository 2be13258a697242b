/*
 * Checks the render command's options from the outside: most tests start it as a process on a
 * graph, then compare the exit status, the output streams, the files left behind and the pixels
 * read back. A table of rows drives the cases that need a single run, while later tests chain runs
 * whose results are measured against each other. One test calls Cli::Run in this process instead,
 * so that it can pass the terminal flag itself. Tests that compare files give each run a folder of
 * its own, so that one run's files cannot satisfy the check on another.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <future>
#include <optional>
#include <semaphore>
#include <sstream>
#include <thread>

#include "CliTestSupport.h"
#include "KilnCli.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;
using Rgba = std::array<float, 4>;

// tests/cli/fixtures/options.kiln: an 8 x 8 graph whose Solid Color (0.2, 0.4, 0.6, 0.8) feeds the
// Output "albedo" (usage albedo) and, through Invert, "inverted" (none); a Perlin Noise feeds
// "height" (height).
constexpr const char* kAll[] = {"albedo.png", "height.png", "inverted.png"};

// One colour expected of a whole file. The default tolerance is half a step of 8 bits, the most
// that rounding to the nearest step can move a value; a row sets its own where the format is finer
// or loses more.
struct Pixel {
  const char* file;
  Rgba rgba;
  float tolerance = 0.5f / 255;
};

/// One `kiln render options.kiln -o OUT <args>` run as a process.
struct Row {
  // Names the row in the trace of a failed check, since all rows share the same assertions.
  const char* what;
  std::vector<std::string> args;
  // Also picks further checks: kSuccess compares standard output with the files, and kUsage
  // demands exactly one line of error.
  int status;
  /// Exactly the files in OUT afterwards.
  std::vector<const char*> files;
  /// Each must be part of one line of standard error; none means it stays empty.
  std::vector<const char*> errors = {};
  // Read back from OUT after the run, so each file named here must also be among the files above.
  std::vector<Pixel> pixels = {};
  /// The sample type OpenImageIO reads from every file written ("uint8", "uint16", "half", "float").
  const char* sampleType = nullptr;
};

// Decodes one sRGB channel to linear light, with the straight segment near black and the power
// curve above it. For example 51 / 255 = 0.2 becomes (0.255 / 1.055)^2.4, about 0.033. Alpha is
// not encoded, so callers pass it by unchanged.
float SrgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }

// Files are given in the order the command lists them, not the order asked for: "inverted,albedo"
// expects albedo.png first. Folders count as entries too, hence "options" beside the files of the
// {graph}/ pattern. A newline in --name is expected back as the text \x0a, which keeps the message
// on one line.
const std::vector<Row>& Rows() {
  // Built on the first call and kept, so references to rows stay valid. Expected colours follow
  // the graph: #ff000080 gives an alpha of 128 / 255. Of two --set on the same node, white and
  // then blue (0, 0, 1, 1), blue wins, and Invert turns it into (1, 1, 0, 1), leaving alpha alone.
  // A jpg has no alpha, so its pixel is expected with 1.
  static const std::vector<Row> rows = {
      {"every output",
       {},
       kSuccess,
       {kAll[0], kAll[1], kAll[2]},
       {},
       {{"albedo.png", {0.2f, 0.4f, 0.6f, 0.8f}}}},

      {"--outputs one", {"--outputs", "albedo"}, kSuccess, {"albedo.png"}},
      {"--outputs two", {"--outputs", "inverted,albedo"}, kSuccess, {"albedo.png", "inverted.png"}},
      {"--outputs unknown",
       {"--outputs", "albedo,nope"},
       kUsage,
       {},
       {"error: --outputs: no Output node of the graphs has the id 'nope'."}},
      {"--usage", {"--usage", "height"}, kSuccess, {"height.png"}},
      {"--usage with --outputs",
       {"--usage", "albedo", "--outputs", "albedo,height"},
       kSuccess,
       {"albedo.png"}},
      {"--usage no output has",
       {"--usage", "normal"},
       kUsage,
       {},
       {"error: --usage normal: no Output node of the graphs has that usage."}},
      {"--usage not a usage",
       {"--usage", "diffuse"},
       kUsage,
       {},
       {"--usage: diffuse not in "
        "{none,albedo,height,normal,roughness,metallic,ambient-occlusion,emission,opacity}"}},

      {"--name fields",
       {"--name", "{graph}/{usage}-{resolution}-{seed}"},
       kSuccess,
       {"options", "options/albedo-8x8-0.png", "options/height-8x8-0.png", "options/none-8x8-0.png"}},
      {"--name that two outputs share",
       {"--name", "{graph}"},
       kUsage,
       {},
       {"error: --name {graph} gives ", "options.png to both ", "output \"albedo\" and ",
        "nothing was written"}},
      {"--name unknown field",
       {"--name", "{kind}"},
       kUsage,
       {},
       {"error: --name {kind}: there is no field {kind}"}},
      // Found while planning, not when the rename of a written file fails halfway through.
      {"--name longer than a file name may be",
       {"--name", "{output}-" + std::string(300, 'n')},
       kFailure,
       {},
       {"has a name longer than its folder allows (255 bytes)"}},
      // The written files are listed one a line, as output ids are, so the same characters are refused.
      {"--name with an image extension",
       {"--name", "{output}.exr"},
       kUsage,
       {},
       {"error: --name {output}.exr: the extension is --format's to give (--format exr); leave it out of the "
        "pattern."}},
      {"--name with a newline",
       {"--name", "{output}\nx"},
       kUsage,
       {},
       {"error: --name {output}\\x0ax holds control characters."}},
      {"--name with a right-to-left override",
       {"--name", "{output}\u202e"},
       kUsage,
       {},
       {"error: --name {output}\\u202e holds bidirectional control characters."}},
      {"--seed that is no number",
       {"--seed", "abc"},
       kUsage,
       {},
       {"error: --seed: 'abc' is not a whole number; see 'kiln render --help'."}},
      {"--report naming a format",
       {"--report", "xml"},
       kUsage,
       {},
       {"error: --report: 'xml' is neither json nor a file name with a folder or an extension"}},
      {"--name leaving the folder",
       {"--name", "../{output}"},
       kUsage,
       {},
       {"error: --name ../{output} has a part"}},

      {"--set a colour in hex by kind",
       {"--set", "SolidColor.color=#ff000080", "--outputs", "albedo"},
       kSuccess,
       {"albedo.png"},
       {},
       {{"albedo.png", {1, 0, 0, 128 / 255.f}}}},
      {"--set by GUID prefix, alpha left out",
       {"--set", "0f8fad5b.color=0,1,0", "--outputs", "albedo"},
       kSuccess,
       {"albedo.png"},
       {},
       {{"albedo.png", {0, 1, 0, 1}}}},
      {"--set in order, the last wins",
       {"--set", "Solid Color.color=1,1,1", "--set", "KSolidColorNode.color=0,0,1,1", "--outputs",
        "inverted"},
       kSuccess,
       {"inverted.png"},
       {},
       {{"inverted.png", {1, 1, 0, 1}}}},
      {"--set an unknown target",
       {"--set", "Blur.radius=3"},
       kUsage,
       {},
       {"error: ", "options.kiln: --set Blur.radius=3: no node of the graph is 'Blur'"}},
      {"--set a kind the graph holds three of",
       {"--set", "Output.outputId=x"},
       kUsage,
       {},
       {"'Output' names 3 nodes of the graph (Output 7c9e6679-7425-40de-944b-e07fc1f90ae7, "}},
      {"--set a GUID prefix too short",
       {"--set", "0f8.color=1,1,1"},
       kUsage,
       {},
       {"no node of the graph is '0f8'"}},
      {"--set an unknown parameter",
       {"--set", "SolidColor.colour=1,1,1"},
       kUsage,
       {},
       {"Solid Color 0f8fad5b-d9cb-469f-a165-70867728950e has no parameter 'colour'; its parameters: "
        "color."}},
      {"--set a bad value",
       {"--set", "SolidColor.color=red"},
       kUsage,
       {},
       {"'color': 'red' is not a color (r,g,b[,a] or #rrggbb[aa])."}},
      {"--set a bad enum name",
       {"--set", "7c9e6679-7425-40de-944b-e07fc1f90ae7.usage=diffuse"},
       kUsage,
       {},
       {"'diffuse' is not an enum (None, Albedo, Height, Normal, Roughness, Metallic, AmbientOcclusion, "
        "Emission, Opacity)."}},
      {"--set without =", {"--set", "SolidColor.color"}, kUsage, {}, {"expected TARGET.PARAMETER=VALUE"}},

      {"--bit-depth 16 png", {"--bit-depth", "16"}, kSuccess, {kAll[0], kAll[1], kAll[2]}, {}, {}, "uint16"},
      {"--bit-depth 32f exr",
       {"--format", "exr", "--bit-depth", "32f", "--outputs", "albedo"},
       kSuccess,
       {"albedo.exr"},
       {},
       // An albedo holds sRGB-encoded colour, which an EXR holds decoded to linear light.
       {{"albedo.exr",
         {SrgbToLinear(51 / 255.f), SrgbToLinear(102 / 255.f), SrgbToLinear(153 / 255.f), 204 / 255.f},
         1e-6f}},
       "float"},
      {"exr is half by default",
       {"--format", "exr", "--outputs", "albedo"},
       kSuccess,
       {"albedo.exr"},
       {},
       {},
       "half"},
      {"--bit-depth per output",
       {"--bit-depth", "albedo=16", "--outputs", "albedo,height"},
       kSuccess,
       {"albedo.png", "height.png"}},
      {"--bit-depth a jpg cannot hold",
       {"--format", "jpg", "--bit-depth", "16"},
       kUsage,
       {},
       {"error: --bit-depth 16: a jpg file holds 8, not 16."}},
      {"--bit-depth a png cannot hold",
       {"--bit-depth", "32f"},
       kUsage,
       {},
       {"a png file holds 8 or 16, not 32f."}},
      {"--bit-depth that is none",
       {"--bit-depth", "12"},
       kUsage,
       {},
       {"'12' is no depth (8, 16, 16f or 32f)."}},
      {"--bit-depth for no output",
       {"--bit-depth", "mask=16"},
       kUsage,
       {},
       {"no Output node of the graphs has the id 'mask'"}},
      {"--exr-compression",
       {"--format", "exr", "--exr-compression", "dwaa"},
       kSuccess,
       {"albedo.exr", "height.exr", "inverted.exr"}},
      {"--exr-compression unknown",
       {"--exr-compression", "rle"},
       kUsage,
       {},
       {"--exr-compression: rle not in"}},
      {"--jpg-quality",
       {"--format", "jpg", "--jpg-quality", "100", "--outputs", "albedo"},
       kSuccess,
       {"albedo.jpg"},
       {},
       {{"albedo.jpg", {0.2f, 0.4f, 0.6f, 1}, 1.5f / 255}}},
      {"--jpg-quality out of range",
       {"--jpg-quality", "0"},
       kUsage,
       {},
       {"--jpg-quality: Value 0 not in range"}},
      {"--png-level", {"--png-level", "9", "--outputs", "height"}, kSuccess, {"height.png"}},
      {"--png-level out of range", {"--png-level", "10"}, kUsage, {}, {"--png-level: Value 10 not in range"}},

      {"-q writes the files but lists none", {"-q"}, kSuccess, {kAll[0], kAll[1], kAll[2]}},
      {"-q and -v", {"-q", "-v"}, kUsage, {}, {"excludes"}},
  };
  return rows;
}

class RenderOptionsTest : public CliTest {
 protected:
  // Built from the source folder, so that fixtures are found whatever folder the tests run in.
  fs::path Fixture(const char* name) const { return fs::path(KILN_SOURCE_DIR) / "tests/cli/fixtures" / name; }
};

// Rows run side by side, each in a folder of its own, since every run is a process that starts GL.
TEST_F(RenderOptionsTest, EachOptionDoesWhatItSaysOrExitsWithTwoAndOneLine) {
  const auto& rows = Rows();
  std::vector<std::future<CliResult>> results;
  // Every row gets a thread at once, but only four may hold a slot, so at most four processes run
  // at the same time.
  std::counting_semaphore<> slots(4);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The row's number names its output folder; the loop that checks the results builds the same
    // path from the same number.
    std::vector<std::string> args = {"render", Fixture("options.kiln").string(), "-o",
                                     (dir / std::to_string(i)).string()};
    args.insert(args.end(), rows[i].args.begin(), rows[i].args.end());
    // The launch policy starts the task right away; a deferred one would wait for get() and the
    // rows would run one by one. args is captured by copy because the loop's own vector is gone
    // after this turn, while slots must be shared by reference for the limit to hold.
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
    // Waits for this row's process. Results are taken in row order, whichever process ends first,
    // so result, row and folder stay matched.
    const CliResult result = results[i].get();
    const fs::path out = dir / std::to_string(i);
    EXPECT_EQ(result.status, row.status) << result.err;
    // A row without errors demands silence, so a stray warning fails even a successful run.
    if (row.errors.empty()) {
      EXPECT_EQ(result.err, "");
    }
    for (const char* expected : row.errors) EXPECT_THAT(result.err, ::testing::HasSubstr(expected));
    // Runs ending in kFailure are left out here; only their text is checked.
    if (row.status == kUsage) {
      EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
    }

    // Sets make the comparison exact but free of order: a missing file and an extra one both fail.
    // A folder that was never created counts as empty, which is what the refused rows expect.
    std::set<std::string> expected(row.files.begin(), row.files.end());
    EXPECT_EQ(fs::exists(out) ? FilesUnder(out) : std::set<std::string>{}, expected);
    // The expected listing holds one full path a line. Entries without an extension are folders
    // and are not listed, so "options" adds nothing here although it is among the files found.
    std::string listed;
    for (const char* file : row.files)
      if (fs::path(file).has_extension()) listed += (out / file).string() + "\n";
    // -q changes only the listing; the files themselves were compared above all the same. The row
    // with both -q and -v is refused, so its standard output is not looked at.
    const bool quiet = std::ranges::find(row.args, "-q") != row.args.end();
    if (row.status == kSuccess) {
      EXPECT_EQ(result.out, quiet ? "" : listed);
    }
    for (const Pixel& pixel : row.pixels) {
      const ImageFile image = ReadImage(out / pixel.file);
      EXPECT_LE(image.MaxDifference(pixel.rgba), pixel.tolerance) << pixel.file;
    }
    for (const char* file : row.files) {
      // Applies to each entry of the row, so a row with a sample type must name image files only,
      // not folders.
      if (row.sampleType) {
        EXPECT_EQ(ReadImage(out / file).format, row.sampleType) << file;
      }
    }
  }
}

TEST_F(RenderOptionsTest, AnOutputNamedAsAnImageFileTakesOneOutputInTheFormatOfItsExtension) {
  const struct {
    const char* what;
    const char* output;
    std::vector<std::string> args;
    int status;
    // Everything expected under the case's work folder, folders included, so "sub/one.exr" comes
    // with "sub".
    std::set<std::string> files;
    // Null for the cases that write nothing. Where it is set, the path printed on standard output
    // is checked as well.
    const char* sampleType;
    const char* error;
  } cases[] = {
      {"one output as EXR",
       "sub/one.exr",
       {"--outputs", "height"},
       kSuccess,
       {"sub", "sub/one.exr"},
       "half",
       ""},
      {"its extension in any case", "one.PNG", {"--outputs", "albedo"}, kSuccess, {"one.PNG"}, "uint8", ""},
      {"a .jpeg is a JPEG", "one.jpeg", {"--usage", "height"}, kSuccess, {"one.jpeg"}, "uint8", ""},
      {"more outputs than one file",
       "all.png",
       {},
       kUsage,
       {},
       nullptr,
       "names one file, but there are 3 outputs"},
      {"another --format",
       "one.png",
       {"--outputs", "height", "--format", "exr"},
       kUsage,
       {},
       nullptr,
       "is a .png file, but --format is exr"},
      {"a --name as well",
       "one.png",
       {"--outputs", "height", "--name", "{graph}"},
       kUsage,
       {},
       nullptr,
       "--name has nothing to name"},
      {"an existing folder stays a folder",
       "folder.png",
       {"--outputs", "height"},
       kSuccess,
       {"folder.png", "folder.png/height.png"},
       "uint8",
       ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path work = dir / std::to_string(i);
    fs::create_directories(work);
    // Whether -o means a file or a folder cannot be told from "folder.png" alone; what decides is
    // that a folder of that name is there before the run.
    if (std::string(c.output) == "folder.png") fs::create_directory(work / c.output);
    std::vector<std::string> args = {"render", Fixture("options.kiln").string(), "-o",
                                     (work / c.output).string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult result = RunKilnProcess(args);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_THAT(result.err, ::testing::HasSubstr(c.error));
    // Looks at the whole work folder rather than at the output path, so a file written beside the
    // intended place is noticed too.
    std::set<std::string> files = FilesUnder(work);
    if (c.status != kSuccess) {
      EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
    }
    EXPECT_EQ(files, c.files);
    if (c.sampleType) {
      // When the output path turned out to be a folder, the picture lies inside under its output
      // id, as folder.png/height.png; otherwise the path given is the file itself. The command
      // must print that same path.
      fs::path written = work / c.output;
      if (fs::is_directory(written)) written /= "height.png";
      EXPECT_EQ(ReadImage(written).format, c.sampleType);
      EXPECT_EQ(result.out, written.string() + "\n");
    }
  }
}

TEST_F(RenderOptionsTest, SeedOffsetsEverySeedReproduciblyAndZeroKeepsTheGraph) {
  // Returns the pixels of the noise alone, for exact comparison. A high-precision render saved as
  // EXR keeps differences that the rounding of an 8-bit PNG could hide.
  auto render = [&](const std::string& name, std::vector<std::string> options) {
    std::vector<std::string> args = {"render",
                                     Fixture("options.kiln").string(),
                                     "-o",
                                     (dir / name).string(),
                                     "--outputs",
                                     "height",
                                     "--high-precision",
                                     "--format",
                                     "exr"};
    args.insert(args.end(), options.begin(), options.end());
    const CliResult result = RunKilnProcess(args);
    EXPECT_EQ(result.status, kSuccess) << result.err;
    return ReadImage(dir / name / "height.exr").pixels;
  };
  // The run without --seed is the measure for the others, so it comes first.
  const auto stored = render("stored", {});
  EXPECT_EQ(render("zero", {"--seed", "0"}), stored);
  const auto five = render("five", {"--seed", "5"});
  // Without this check an ignored --seed would pass both the comparison with zero and the repeated
  // run.
  EXPECT_NE(five, stored);
  EXPECT_EQ(render("five-again", {"--seed", "5"}), five);
  // The noise's seed is stored as 1: an offset of 5 is the seed 6 set by hand.
  EXPECT_EQ(render("six", {"--set", "PerlinNoise.seed=6"}), five);
}

// A high-precision noise, written at every depth and compression and read back with OpenImageIO.
TEST_F(RenderOptionsTest, DepthsKeepWhatTheyHoldAndCompressionLosesNothing) {
  // Renders into a folder named after the run and returns the path of the file written. Its name
  // is taken from standard output less the final newline, because the extension depends on
  // --format: height.exr for some runs, height.png for others. This relies on a listing of one
  // line, which the single output gives.
  auto render = [&](const std::string& name, std::vector<std::string> options) {
    std::vector<std::string> args = {"render",
                                     Fixture("options.kiln").string(),
                                     "-o",
                                     (dir / name).string(),
                                     "--outputs",
                                     "height",
                                     "--high-precision",
                                     "--resolution",
                                     "64"};
    args.insert(args.end(), options.begin(), options.end());
    const CliResult result = RunKilnProcess(args);
    EXPECT_EQ(result.status, kSuccess) << result.err;
    return dir / name / fs::path(result.out.substr(0, result.out.size() - 1)).filename();
  };
  // Uncompressed 32-bit float is the reference twice over: for the pixel values of every later
  // file and for the size that compression has to beat.
  const fs::path plain =
      render("plain", {"--format", "exr", "--bit-depth", "32f", "--exr-compression", "none"});
  const ImageFile reference = ReadImage(plain);
  ASSERT_EQ(reference.format, "float");
  for (const char* compression : {"zip", "piz"}) {
    SCOPED_TRACE(compression);
    const fs::path file =
        render(compression, {"--format", "exr", "--bit-depth", "32f", "--exr-compression", compression});
    // Exact equality is right here, since zip and piz are lossless. The size check after it shows
    // that the option took effect, as an ignored one would give equal pixels too.
    EXPECT_EQ(ReadImage(file).pixels, reference.pixels);
    EXPECT_LT(fs::file_size(file), fs::file_size(plain));
  }

  // Finds the worst error of any channel against the float reference. The reference is clamped
  // first, because an integer PNG holds only 0 to 1 and noise outside that range would otherwise
  // count as error. Samples are paired by index, so both images need the same size and the same
  // channels.
  auto largestDifference = [&](const ImageFile& image) {
    float worst = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
      worst = std::max(worst, std::abs(image.pixels[i] - std::clamp(reference.pixels[i], 0.0f, 1.0f)));
    return worst;
  };
  const ImageFile png16 = ReadImage(render("png16", {"--bit-depth", "16"}));
  EXPECT_EQ(png16.format, "uint16");
  // Rounding to 16 bits may be off by half a step, 0.5 / 65535 or about 0.0000076; the rest is a
  // small margin for float arithmetic.
  EXPECT_LE(largestDifference(png16), 0.5f / 65535 + 1e-6f);
  // Values between the steps of 8 bits: the float texture's precision reached the file.
  EXPECT_TRUE(std::ranges::any_of(png16.pixels,
                                  [](float v) { return std::abs(v * 255 - std::round(v * 255)) > 0.1f; }));
  const ImageFile png8 = ReadImage(render("png8", {}));
  EXPECT_EQ(png8.format, "uint8");
  EXPECT_LE(largestDifference(png8), 0.5f / 255 + 1e-6f);
  // The 8-bit file must miss the 16-bit bound. This shows that the noise has detail finer than 8
  // bits, without which the checks above could not tell the depths apart.
  EXPECT_GT(largestDifference(png8), 0.5f / 65535 + 1e-6f);
}

TEST_F(RenderOptionsTest, TheReportListsEveryFileAndEveryNodeRun) {
  const fs::path out = dir / "out";
  const CliResult json = RunKilnProcess({"render", Fixture("options.kiln").string(), "-o", out.string(),
                                         "--outputs", "inverted,height", "--report", "json"});
  ASSERT_EQ(json.status, kSuccess) << json.err;
  const Value report = Value::parse(json.out);
  // Asserted rather than expected, because the lines below index into the list.
  ASSERT_EQ(report["files"].size(), 2u);
  // The height comes first although --outputs names "inverted" first.
  const Value& file = report["files"][0];
  EXPECT_EQ(file["path"], (out / "height.png").string());
  EXPECT_EQ(file["outputId"], "height");
  EXPECT_EQ(file["usage"], "height");
  EXPECT_EQ(file["width"], 8);
  EXPECT_EQ(file["format"], "png");
  EXPECT_EQ(file["depth"], "8");
  EXPECT_EQ(file["bytes"], fs::file_size(out / "height.png"));
  EXPECT_EQ(report["files"][1]["outputId"], "inverted");
  // Only what the two outputs need ran: not the Output "albedo".
  std::vector<std::string> ran;
  // Gathers the classes without regard to the order in which the nodes ran. KOutputNode is
  // expected twice, once for each output asked for: noise and its output make two nodes, colour,
  // invert and output the other three.
  for (const Value& node : report["graphs"][0]["nodes"]) ran.push_back(node["class"]);
  EXPECT_THAT(ran, ::testing::UnorderedElementsAre("KPerlinNoiseNode", "KOutputNode", "KSolidColorNode",
                                                   "KInvertNode", "KOutputNode"));
  EXPECT_EQ(report["warnings"], Value::array());
  EXPECT_EQ(report["errors"], Value::array());

  // A path with a folder and an extension is taken as a file, so standard output is free for the
  // usual list of written files.
  const fs::path reportFile = dir / "report.json";
  const CliResult toFile = RunKilnProcess({"render", Fixture("texture-missing.kiln").string(), "-o",
                                           (dir / "out2").string(), "--report", reportFile.string()});
  // The missing texture makes the run fail, yet color.png is written and listed, and the report is
  // complete: one file and one warning.
  EXPECT_EQ(toFile.status, kFailure);
  EXPECT_EQ(toFile.out, (dir / "out2/color.png").string() + "\n");
  const Value written = Value::parse(ReadFile(reportFile));
  EXPECT_EQ(written["files"].size(), 1u);
  ASSERT_EQ(written["warnings"].size(), 1u);
  EXPECT_THAT(written["warnings"][0].get<std::string>(), ::testing::HasSubstr("Resources/Textures/Missing"));
}

// A missing resource fails the run only when a node that runs names it.
TEST_F(RenderOptionsTest, OnlyTheResourcesOfTheNodesThatRunAreChecked) {
  constexpr const char* kTexture = "1e9b4c7d-6a2f-4d83-b1c5-8f3e0a7d2b96";
  constexpr const char* kSolid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  constexpr const char* kTextureOut = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
  constexpr const char* kSolidOut = "7c9e6679-7425-40de-944b-e07fc1f90ae8";
  // Two chains that share no node: the texture with the missing file feeds one output, the solid
  // colour the other. Choosing an output therefore decides whether the texture node runs at all.
  const auto graph = WriteGraph(
      "missing.kiln",
      GraphDocument(
          {NodeElement("KLoadTextureNode", NodeJson(kTexture, {{"filePath", {{"value", "Resources/Gone"}}}})),
           NodeElement("KSolidColorNode", NodeJson(kSolid)),
           NodeElement("KOutputNode", NodeJson(kTextureOut, {{"outputId", {{"value", "texture"}}}})),
           NodeElement("KOutputNode", NodeJson(kSolidOut, {{"outputId", {{"value", "solid"}}}}))},
          {EdgeElement("16fd2706-8baf-433b-82eb-8c7fada847d1", kTexture, 0, kTextureOut, 0),
           EdgeElement("16fd2706-8baf-433b-82eb-8c7fada847d2", kSolid, 0, kSolidOut, 0)}));
  const auto solid =
      RunKilnProcess({"render", graph.string(), "-o", (dir / "a").string(), "--outputs", "solid"});
  EXPECT_EQ(solid.status, kSuccess) << solid.err;
  // An exit status of success is not enough: the node that did not run must not be warned about
  // either.
  EXPECT_EQ(solid.err, "");
  const auto all = RunKilnProcess({"render", graph.string(), "-o", (dir / "b").string()});
  EXPECT_EQ(all.status, kFailure);
  EXPECT_THAT(all.err, ::testing::HasSubstr(std::string("warning: ") + graph.string() + ": Load Texture " +
                                            kTexture + ": 'Resources/Gone' names no usable resource"));
  // The failure does not stop the pictures; both outputs are written, the one behind the missing
  // texture included.
  EXPECT_EQ(FilesUnder(dir / "b"), (std::set<std::string>{"solid.png", "texture.png"}));
}

TEST_F(RenderOptionsTest, ABatchShowsProgressOnATerminalAndVerboseTellsTimings) {
  const std::string good = Fixture("good.kiln").string();
  // Calls the command within this process and returns its error stream. The terminal flag is an
  // argument here, so both settings can be tried without a real terminal. Both graphs go to the
  // same folder, hence {graph} in the name pattern.
  auto run = [&](std::vector<std::string> extra, bool terminal) {
    std::vector<std::string> args = {
        "render",          good, Fixture("options.kiln").string(), "-o", (dir / "out").string(), "--name",
        "{graph}-{output}"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    std::istringstream in;
    EXPECT_EQ(Cli::Run(args, out, err, in, terminal), kSuccess) << err.str();
    return err.str();
  };
  const std::string progress = run({}, true);
  // The carriage return goes back to the start of the line and ESC [K erases to its end, so each
  // count replaces the one before it.
  EXPECT_THAT(progress, ::testing::HasSubstr("\r\x1b[K[1/2] " + good));
  EXPECT_THAT(progress, ::testing::HasSubstr("[2/2] "));
  // The last thing written erases the line once more, so no progress text is left on the terminal.
  EXPECT_THAT(progress, ::testing::EndsWith("\r\x1b[K"));
  // The successful batch must write nothing at all to an error stream that is not a terminal, or
  // control sequences would end up in logs.
  EXPECT_EQ(run({}, false), "");
  EXPECT_EQ(run({"-q"}, true), "");
  const std::string verbose = run({"-v"}, false);
  EXPECT_THAT(verbose, ::testing::ContainsRegex(
                           "info: .*good.kiln: executed in [0-9]+ ms, saved 1 file\\(s\\) in [0-9]+ ms."));
}

// Only the process's first context reads LP_NUM_THREADS, so each case is a process of its own.
TEST_F(RenderOptionsTest, TheCpuDriverGetsWorkerThreadsForTheLargestGraphUnlessTheUserChose) {
  const std::string graph = Fixture("options.kiln").string();
  // A megapixel has sixteen blocks of 256 x 256, shared among the cores the process may run on.
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // The lower of sixteen blocks and the processors allowed, and at least one: with 4 processors 4
  // threads are expected, with 64 still 16. The affinity mask is used because a container or
  // taskset may allow fewer processors than the machine has.
  const unsigned perMegapixel = std::min(16u, static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed))));
  const std::string told = "info: llvmpipe draws with ";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    // Empty when the user set the variable: then LP_NUM_THREADS must not be mentioned in the
    // output at all.
    std::optional<std::string> line;
  } cases[] = {
      {"a small graph", {}, {}, told + "0 worker threads (LP_NUM_THREADS).\n"},
      {"a megapixel",
       {"--resolution", "1024"},
       {},
       told + std::to_string(perMegapixel) + (perMegapixel == 1 ? " worker thread " : " worker threads ")},
      {"the user's choice", {}, {"LP_NUM_THREADS=3"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The line about threads is an info message, so the runs need -v to show it.
    std::vector<std::string> args = {"render", graph,       "-o",    (dir / "out").string(),
                                     "-v",     "--outputs", "albedo"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult result = RunKilnProcess(args, c.env);
    ASSERT_EQ(result.status, kSuccess) << result.err;
    if (c.line)
      EXPECT_THAT(result.err, ::testing::HasSubstr(*c.line));
    else
      EXPECT_THAT(result.err, ::testing::Not(::testing::HasSubstr("LP_NUM_THREADS"))) << result.err;
  }
}

TEST_F(RenderOptionsTest, GraphsComeFromStandardInputAndFromFolders) {
  // The graph arrives through the process's standard input, opened from the fixture. It has no
  // file name of its own, so {graph} becomes "stdin".
  const CliResult piped = RunKilnProcess(
      {"render", "-", "-o", (dir / "piped").string(), "--name", "{graph}-{output}", "--outputs", "albedo"},
      {}, Fixture("options.kiln"));
  EXPECT_EQ(piped.status, kSuccess) << piped.err;
  EXPECT_EQ(piped.out, (dir / "piped/stdin-albedo.png").string() + "\n");

  // Standard input can be read through only once, so a second "-" is a usage error and not an
  // empty graph.
  const CliResult twice = RunKilnProcess({"render", "-", "-", "-o", (dir / "twice").string()});
  EXPECT_EQ(twice.status, kUsage);
  EXPECT_EQ(twice.err, "error: '-' (standard input) can be given once.\n");

  // The folder is laid out to show three rules at once: b is copied before a, yet a is expected
  // first; sub/c.kiln is expected to be left out, as subfolders are not searched; and notes.txt is
  // passed over, not reported as a bad graph.
  fs::create_directories(dir / "graphs/sub");
  fs::copy_file(Fixture("good.kiln"), dir / "graphs/b.kiln");
  fs::copy_file(Fixture("good.kiln"), dir / "graphs/a.kiln");
  fs::copy_file(Fixture("good.kiln"), dir / "graphs/sub/c.kiln");
  WriteFile(dir / "graphs/notes.txt", "not a graph");
  const CliResult folder = RunKilnProcess(
      {"render", (dir / "graphs").string(), "-o", (dir / "out").string(), "--name", "{graph}"});
  EXPECT_EQ(folder.status, kSuccess) << folder.err;
  EXPECT_EQ(folder.out, (dir / "out/a.png").string() + "\n" + (dir / "out/b.png").string() + "\n");

  // The path steps back and forth but ends at dir / "out", which holds only the PNGs of the run
  // above. That run must therefore come first, or the folder would not exist and another error
  // would be tested.
  const CliResult empty = RunKilnProcess({"render", (dir / "graphs/sub/..").string() + "/sub/../../out"});
  EXPECT_EQ(empty.status, kUsage);
  EXPECT_THAT(empty.err, ::testing::HasSubstr("holds no .kiln file"));
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
