// Sweeps, plans, shards, reruns and report merging: what a farm of render tasks relies on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <map>
#include <sstream>

#include "CliOptions.h"
#include "CliTestSupport.h"
#include "KilnCli.h"
#include "RenderJobs.h"

namespace Quorvel::Kiln::Cli::Testing {
namespace {

namespace fs = std::filesystem;
using Engine::Json::Value;
using ::testing::HasSubstr;

// tests/cli/fixtures/options.kiln: an 8 x 8 graph with the Outputs "albedo", "height" (a Perlin
// Noise whose seed is stored as 1) and "inverted".
class FarmTest : public CliTest {
 protected:
  // The tests only read this checked-in graph; what they render goes to the test's own folder.
  std::string Graph() const {
    return (fs::path(KILN_SOURCE_DIR) / "tests/cli/fixtures/options.kiln").string();
  }

  // The command, the graph and the output folder come first. Since plan and render take the same
  // arguments here, a test can compare what is planned with what is rendered.
  CliResult Kiln(const std::string& command, std::vector<std::string> args) {
    std::vector<std::string> all = {command, Graph(), "-o", (dir / "out").string()};
    all.insert(all.end(), args.begin(), args.end());
    return RunKiln(all);
  }

  /// The plan's lines, parsed.
  std::vector<Value> Plan(std::vector<std::string> args) {
    // A function that returns a value cannot use ASSERT, so a failed plan is recorded here and the
    // caller's check of the job count stops the test.
    const CliResult result = Kiln("plan", std::move(args));
    EXPECT_EQ(result.status, kSuccess) << result.err;
    std::vector<Value> jobs;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) jobs.push_back(Value::parse(line));
    return jobs;
  }
};

// Two seeds, three scales and two colors give 2 * 3 * 2 = 12 jobs. The colors are separated by
// semicolons because a color has commas of its own.
TEST_F(FarmTest, SweepsMakeTheProductOfSeedsAndValuesInOrder) {
  const auto jobs = Plan({"--seeds", "4..5", "--sweep", "PerlinNoise.scale=2,3,4", "--sweep",
                          "SolidColor.color=1,0,0,1;0,0,1,1", "--name", "{output}-{seed}-{variant}",
                          "--outputs", "height"});
  ASSERT_EQ(jobs.size(), 12u);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Value& job = jobs[i];
    EXPECT_EQ(job["job"], i);
    // The seed is the outermost loop: jobs 0 to 5 have seed 4 and jobs 6 to 11 have seed 5.
    EXPECT_EQ(job["seed"], 4 + static_cast<int>(i / 6));
    // Variants are counted anew for each seed. Job 9 has seed 5 and variant 3, so its scale is 2 +
    // 3 / 2 = 3, its color is the second one and its file is height-5-3.png.
    EXPECT_EQ(job["variant"], i % 6);
    // The first sweep changes slowest.
    EXPECT_EQ(job["values"]["PerlinNoise.scale"], std::to_string(2 + (i % 6) / 2));
    EXPECT_EQ(job["values"]["SolidColor.color"], i % 2 ? "0,0,1,1" : "1,0,0,1");
    // Plans give normalized paths, so the expected path is normalized as well before the texts are
    // compared.
    const std::string file =
        (dir / "out" / ("height-" + std::to_string(4 + i / 6) + "-" + std::to_string(i % 6) + ".png"))
            .lexically_normal()
            .string();
    EXPECT_EQ(job["files"], Value::array({file}));
  }
}

// A sweep of an Output node's id names each variant's files by its own id.
TEST_F(FarmTest, ASweptOutputIdNamesTheFilesOfItsVariant) {
  // The sweep names its node by id instead of by type, since the graph has several Output nodes.
  const auto jobs =
      Plan({"--seeds", "0..1", "--sweep", "7c9e6679-7425-40de-944b-e07fc1f90ae7.outputId=first,second",
            "--name", "{output}-{seed}-{variant}"});
  ASSERT_EQ(jobs.size(), 4u);
  const auto file = [&](const char* name) { return (dir / "out" / name).lexically_normal().string(); };
  // Job 1 is seed 0 with variant 1, so the swept Output is called \"second\". The other two
  // Outputs keep their names.
  EXPECT_EQ(jobs[1]["files"],
            Value::array({file("second-0-1.png"), file("height-0-1.png"), file("inverted-0-1.png")}));
  // Job 2 is the first variant again, now with seed 1.
  EXPECT_EQ(jobs[2]["files"],
            Value::array({file("first-1-0.png"), file("height-1-0.png"), file("inverted-1-0.png")}));
}

// Both commands must refuse the same arguments with the same message, so a plan that succeeds is
// one that render accepts too.
TEST_F(FarmTest, ThePlanIsRefusedBeforeAnythingRunsWhenItCannotBeCarriedOut) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // The first two cases would have several jobs write one file, because the name lacks {seed} or
  // {variant}. A seed may not come twice even when a list and a range overlap, as in 1,0..2. Shard
  // indices start at 0, so 3/4 is the last of four.
  const Case cases[] = {
      {{"--seeds", "0..2"}, "Add {graph}, {output}, {usage}, {seed} or {variant}"},
      {{"--sweep", "PerlinNoise.scale=2,3", "--name", "{output}-{seed}"}, "to both"},
      {{"--seeds", "3..1"}, "runs backwards"},
      {{"--seeds", "1,x"}, "'x' is neither"},
      {{"--seeds", "1,0..2"}, "the seed 1 is given twice"},
      {{"--seeds", "0..2000000", "--name", "{output}-{seed}"}, "more than 1000000 seeds"},
      {{"--sweep", "PerlinNoise.scale"}, "expected TARGET.PARAMETER=V1,V2"},
      {{"--sweep", "PerlinNoise.scale=2,2"}, "the value '2' is given twice"},
      {{"--sweep", "Nothing.scale=2,3", "--name", "{output}-{variant}"}, "no node of the graph is 'Nothing'"},
      {{"--sweep", "PerlinNoise.scale=2,x", "--name", "{output}-{variant}"}, "PerlinNoise.scale=x"},
      {{"--seeds", "0..1", "--seed", "3"}, "excludes"},
      {{"--shard", "4/4"}, "the index must be below the count"},
      {{"--shard", "1"}, "expected I/N"},
      {{"--report", "r-{shard}.json"}, "{shard} needs --shard"},
      {{"--shard-count", "3"}, "requires --shard"},
      {{"--shard", "1/4", "--shard-count", "3"}, "--shard-count goes with --shard auto"},
  };
  for (const Case& c : cases) {
    for (const char* command : {"plan", "render"}) {
      const CliResult result = Kiln(command, c.args);
      // The messages print the first two arguments, so each case needs at least two.
      EXPECT_EQ(result.status, kUsage) << command << " " << c.args[0] << " " << c.args[1];
      EXPECT_THAT(result.err, HasSubstr(c.error)) << command << " " << c.args[0] << " " << c.args[1];
    }
    // A refused render must not even have made the output folder.
    EXPECT_FALSE(fs::exists(dir / "out")) << c.args[0] << " " << c.args[1];
  }
}

// Job i belongs to shard i % count, so with four shards, shard 0 holds the jobs 0, 4 and 8. Each
// shard works this out alone, with no word from the others.
TEST_F(FarmTest, ShardsTogetherHoldEveryJobOnce) {
  const auto all = Plan({"--seeds", "0..10", "--name", "{output}-{seed}"});
  ASSERT_EQ(all.size(), 11u);
  // With 11 shards each has one job. With 12 the last has none, and its plan must still succeed
  // with no lines.
  for (std::size_t count : {1u, 2u, 3u, 4u, 11u, 12u}) {
    std::map<std::size_t, Value> seen;
    for (std::size_t index = 0; index < count; ++index)
      for (const Value& job : Plan({"--seeds", "0..10", "--name", "{output}-{seed}", "--shard",
                                    std::to_string(index) + "/" + std::to_string(count)})) {
        EXPECT_EQ(job["job"].get<std::size_t>() % count, index);
        // emplace refuses a key that is already there, which reveals a job held by two shards.
        EXPECT_TRUE(seen.emplace(job["job"].get<std::size_t>(), job).second)
            << "job " << job["job"] << " twice";
      }
    ASSERT_EQ(seen.size(), all.size()) << count << " shards";
    // Whole jobs are compared, so a shard must keep the numbers, values and files of the full plan
    // instead of counting from 0 itself.
    for (const Value& job : all) EXPECT_EQ(seen[job["job"].get<std::size_t>()], job);
  }
  // Files already there change nothing of the split.
  ASSERT_EQ(Kiln("render", {"--seeds", "0..10", "--name", "{output}-{seed}", "-q"}).status, kSuccess);
  // If the plan left out finished files, tasks starting at different times would split the jobs
  // differently, and some would be drawn twice or not at all.
  EXPECT_EQ(Plan({"--seeds", "0..10", "--name", "{output}-{seed}"}), all);
}

TEST_F(FarmTest, ShardAutoReadsTheSchedulersVariables) {
  using Env = std::map<std::string, std::string>;
  // A case with a shard expects that result; one without expects a UsageError whose text contains
  // the error. The count is what --shard-count would give.
  struct Case {
    Env env;
    std::optional<std::size_t> count;
    std::optional<Shard> shard;
    const char* error = "";
  };
  // Without a given count the index is (ID - MIN) / STEP and the count (MAX - MIN) / STEP + 1: ID
  // 12 in 10..13 is shard 2 of 4, and ID 4 in 0..8 by 2 is shard 2 of 5. With a given count the ID
  // itself is the index. The range 17..42 holding only 2 tasks has gaps, so its shards cannot be
  // worked out without a count.
  const Case cases[] = {
      {{{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_MIN", "0"}, {"SLURM_ARRAY_TASK_MAX", "3"}},
       {},
       Shard{2, 4}},
      {{{"SLURM_ARRAY_TASK_ID", "12"}, {"SLURM_ARRAY_TASK_MIN", "10"}, {"SLURM_ARRAY_TASK_MAX", "13"}},
       {},
       Shard{2, 4}},
      {{{"SLURM_ARRAY_TASK_ID", "4"},
        {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_MAX", "8"},
        {"SLURM_ARRAY_TASK_STEP", "2"},
        {"SLURM_ARRAY_TASK_COUNT", "5"}},
       {},
       Shard{2, 5}},
      {{{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, {}, Shard{3, 4}},
      // A rerun of some indices keeps their shards when the count is given.
      {{{"SLURM_ARRAY_TASK_ID", "42"},
        {"SLURM_ARRAY_TASK_MIN", "17"},
        {"SLURM_ARRAY_TASK_MAX", "42"},
        {"SLURM_ARRAY_TASK_COUNT", "2"}},
       100,
       Shard{42, 100}},
      {{{"SLURM_ARRAY_TASK_ID", "42"},
        {"SLURM_ARRAY_TASK_MIN", "17"},
        {"SLURM_ARRAY_TASK_MAX", "42"},
        {"SLURM_ARRAY_TASK_COUNT", "2"}},
       {},
       {},
       "not one evenly spaced range"},
      {{{"SLURM_ARRAY_TASK_ID", "100"}}, 100, {}, "not below the 100 shards"},
      {{{"SLURM_ARRAY_TASK_ID", "1"}}, {}, {}, "give the shard count as --shard-count"},
      {{{"SLURM_ARRAY_TASK_ID", "x"}}, {}, {}, "'x' is not a whole number"},
      {{{"JOB_COMPLETION_INDEX", "7"}}, 10, Shard{7, 10}},
      {{{"JOB_COMPLETION_INDEX", "7"}}, {}, {}, "--shard-count N"},
      {{{"JOB_COMPLETION_INDEX", "10"}}, 10, {}, "not below --shard-count 10"},
      // Slurm's variables win over a Job's.
      {{{"JOB_COMPLETION_INDEX", "1"}, {"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_COUNT", "2"}},
       {},
       Shard{0, 2}},
      {{}, {}, {}, "neither SLURM_ARRAY_TASK_ID (a Slurm job array) nor JOB_COMPLETION_INDEX"},
  };
  for (const Case& c : cases) {
    // The variables come from the case's own map, so the test neither depends on the scheduler it
    // may run under nor changes the environment of other tests.
    const auto lookup = [&](const char* name) -> std::optional<std::string> {
      const auto it = c.env.find(name);
      return it == c.env.end() ? std::nullopt : std::optional(it->second);
    };
    // begin() of an empty map cannot be read, so the case with no variables needs its own label.
    const std::string what =
        c.env.empty() ? "no variables" : c.env.begin()->first + "=" + c.env.begin()->second;
    if (c.shard) {
      const Shard shard = ShardFromEnvironment(lookup, c.count);
      EXPECT_EQ(shard.Text(), c.shard->Text()) << what;
    } else {
      try {
        ShardFromEnvironment(lookup, c.count);
        // Reached only when nothing was thrown, which would otherwise pass unnoticed.
        ADD_FAILURE() << what << ": no error";
      } catch (const UsageError& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.error)) << what;
      }
    }
  }
}

TEST_F(FarmTest, AJobIsTheSameBytesAsItsValuesSetByHand) {
  // Two seeds and two scales make four files; s5-v1 is seed 5 with the second scale, 3.
  ASSERT_EQ(Kiln("render", {"--seeds", "0,5", "--sweep", "PerlinNoise.scale=2,3", "--name",
                            "s{seed}-v{variant}", "--outputs", "height", "-q"})
                .status,
            kSuccess);
  // The same values set directly, with no sweep, in a folder of their own.
  const CliResult byHand = RunKiln({"render", Graph(), "-o", (dir / "hand").string(), "--seed", "5", "--set",
                                    "PerlinNoise.scale=3", "--outputs", "height", "-q"});
  ASSERT_EQ(byHand.status, kSuccess) << byHand.err;
  EXPECT_EQ(ReadFile(dir / "out/s5-v1.png"), ReadFile(dir / "hand/height.png"));
  // The comparison above would prove nothing if the seed or the scale had no effect, so a change
  // of either alone must change the bytes.
  EXPECT_NE(ReadFile(dir / "out/s5-v1.png"), ReadFile(dir / "out/s0-v1.png"));
  EXPECT_NE(ReadFile(dir / "out/s5-v1.png"), ReadFile(dir / "out/s5-v0.png"));
}

TEST_F(FarmTest, SkipExistingRendersAgainWhatIsMissingCutShortOrOnlyATemporary) {
  // Four seeds and one Output make one file per job, so each job can be put into a different state
  // before the rerun.
  const std::vector<std::string> args = {"--seeds",   "0..3",   "--name",   "{output}-{seed}",
                                         "--outputs", "height", "--report", (dir / "report.json").string()};
  ASSERT_EQ(Kiln("render", args).status, kSuccess);
  const fs::path out = dir / "out";
  const std::string whole = ReadFile(out / "height-0.png");
  // Job 0 stays whole; job 1 is cut short; job 2 has only a temporary of a dead writer; job 3 a
  // file of another size.
  WriteFile(out / "height-1.png", ReadFile(out / "height-1.png").substr(0, 60));
  const std::string temporary = ".height-2.png.999999999-0badcafe.tmp";
  // Renaming leaves no height-2.png at all, only the temporary.
  fs::rename(out / "height-2.png", out / temporary);
  // This is a whole picture that can be read, so only a check of its size can tell that it is not
  // the job's own.
  fs::copy_file(fs::path(KILN_SOURCE_DIR) / "docs/examples-pebbles.png", out / "height-3.png",
                fs::copy_options::overwrite_existing);
  // The time of writing shows whether the file was left alone; a fresh render would have the same
  // bytes and hide it.
  const auto before = fs::last_write_time(out / "height-0.png");

  // The arguments are completed by hand here, because the Kiln helper that adds the command, graph
  // and folder is not used for a separate process.
  auto rerun = args;
  rerun.push_back("--skip-existing");
  // A process of its own: a process cleans a folder of dead writers' temporaries once.
  rerun.insert(rerun.begin(), {"render", Graph(), "-o", out.string()});
  const CliResult result = RunKilnProcess(rerun);
  ASSERT_EQ(result.status, kSuccess) << result.err;
  // Standard output names only the files written in this run, in the order of the jobs, so the
  // skipped height-0.png is missing from it.
  EXPECT_EQ(result.out, (out / "height-1.png").string() + "\n" + (out / "height-2.png").string() + "\n" +
                            (out / "height-3.png").string() + "\n");
  EXPECT_EQ(fs::last_write_time(out / "height-0.png"), before);
  EXPECT_EQ(ReadFile(out / "height-0.png"), whole);
  // The set is exact, so the leftover temporary must be gone too.
  EXPECT_EQ(FilesUnder(out),
            (std::set<std::string>{"height-0.png", "height-1.png", "height-2.png", "height-3.png"}));
  EXPECT_EQ(ReadImage(out / "height-1.png").width, 8);
  EXPECT_EQ(ReadImage(out / "height-3.png").width, 8);
  const Value report = Value::parse(ReadFile(dir / "report.json"));
  std::vector<std::string> statuses;
  for (const Value& job : report["jobs"]) statuses.push_back(job["status"]);
  // A skipped job stays in the report, which therefore still accounts for the whole plan.
  EXPECT_EQ(statuses, (std::vector<std::string>{"skipped", "rendered", "rendered", "rendered"}));
}

TEST_F(FarmTest, AFailedJobLeavesTheOthersAndIsNamed) {
  // A folder in place of the picture makes the writing of job 2 fail, while the jobs before and
  // after it can still finish.
  fs::create_directories(dir / "out/height-2.png");
  const CliResult result = Kiln("render", {"--seeds", "0..3", "--name", "{output}-{seed}", "--outputs",
                                           "height", "--report", (dir / "report.json").string()});
  EXPECT_EQ(result.status, kFailure);
  EXPECT_THAT(result.err, HasSubstr("job 2 (seed 2)"));
  EXPECT_THAT(result.err, HasSubstr("1 of 4 jobs failed (the others were rendered): 2."));
  // height-2.png in this set is the folder made above, since FilesUnder lists folders too. The
  // exact set also shows that the failed job left no temporary behind.
  EXPECT_EQ(FilesUnder(dir / "out"),
            (std::set<std::string>{"height-0.png", "height-1.png", "height-2.png", "height-3.png"}));
  const Value report = Value::parse(ReadFile(dir / "report.json"));
  EXPECT_EQ(report["jobs"][2]["status"], "failed");
  EXPECT_THAT(report["jobs"][2]["error"].get<std::string>(), HasSubstr("height-2.png"));
  // Job 3 comes after the failure, so this shows that the run went on.
  EXPECT_EQ(report["jobs"][3]["status"], "rendered");
}

TEST_F(FarmTest, MergedReportsCoverThePlanOnceOrSayWhatIsMissingOrDoubled) {
  // Renders one shard of a fixed plan of six jobs and writes its report. The plan must be the same
  // in each call, as merge compares the plans of the reports.
  const auto render = [&](const std::string& shard, const std::string& report,
                          std::vector<std::string> more = {}) {
    std::vector<std::string> args = {
        "--seeds", "0..5", "--name",   "{output}-{seed}",       "--outputs", "height",
        "--shard", shard,  "--report", (dir / report).string(), "-q"};
    args.insert(args.end(), more.begin(), more.end());
    EXPECT_EQ(Kiln("render", args).status, kSuccess);
  };
  // {shard} in the report's name becomes the index, giving r/0.json to r/2.json, so shards that
  // run side by side do not overwrite each other's report.
  for (const char* shard : {"0/3", "1/3", "2/3"}) render(shard, "r/{shard}.json");
  const std::string s0 = (dir / "r/0.json").string(), s1 = (dir / "r/1.json").string(),
                    s2 = (dir / "r/2.json").string();
  // The same jobs again, split in two: job 0 is in 0/3 and 0/2.
  render("0/2", "half.json", {"--skip-existing"});
  const std::string half = (dir / "half.json").string(), other = (dir / "other.json").string();
  // The same graph without seeds is a different plan, for the check of mixed reports below.
  ASSERT_EQ(RunKiln({"render", Graph(), "-o", (dir / "other").string(), "--report", other, "-q"}).status,
            kSuccess);

  const CliResult complete = RunKiln({"report", "merge", s0, s1, s2, "-o", (dir / "all.json").string()});
  EXPECT_EQ(complete.status, kSuccess) << complete.err;
  EXPECT_THAT(complete.out, HasSubstr("6 jobs of plan"));
  EXPECT_THAT(complete.out, HasSubstr("each once, in 3 report(s)."));
  const Value merged = Value::parse(ReadFile(dir / "all.json"));
  EXPECT_EQ(merged["jobs"].size(), 6u);
  // One Output is rendered per job, so there are as many files as jobs.
  EXPECT_EQ(merged["files"].size(), 6u);

  // Shard 1/3 is left out. It holds the jobs whose number leaves 1 when divided by 3, which are 1
  // and 4.
  const CliResult missing = RunKiln({"report", "merge", s0, s2});
  EXPECT_EQ(missing.status, kFailure);
  EXPECT_THAT(missing.err, HasSubstr("2 of 6 jobs missing: 1, 4."));

  // The half 0/2 holds the jobs 0, 2 and 4, each of which is already in one of the three shards.
  // Nothing is missing, so the error may speak of doubled jobs alone.
  const CliResult doubled = RunKiln({"report", "merge", s0, s1, s2, half});
  EXPECT_EQ(doubled.status, kFailure);
  EXPECT_THAT(doubled.err, HasSubstr("job 0 is in 2 reports: " + s0 + ", " + half + "."));
  EXPECT_THAT(doubled.err, HasSubstr("job 2 is in 2 reports"));
  EXPECT_THAT(doubled.err, Not(HasSubstr("missing")));

  const CliResult mixed = RunKiln({"report", "merge", s0, other});
  EXPECT_EQ(mixed.status, kFailure);
  EXPECT_THAT(mixed.err, HasSubstr("is not the plan of " + s0));

  // Valid JSON with a list of files but no jobs or plan, so it must be refused for its content and
  // not as a syntax error.
  WriteFile(dir / "not-a-report.json", "{\"files\": []}");
  const CliResult foreign = RunKiln({"report", "merge", (dir / "not-a-report.json").string()});
  EXPECT_EQ(foreign.status, kFailure);
  EXPECT_THAT(foreign.err, HasSubstr("not a report of kiln render --report"));
}

// A task that a scheduler binds to two cores starts two worker threads of the CPU driver, not one
// for each core of the node.
TEST_F(FarmTest, ATaskBoundToSomeCoresDrawsWithThoseOnly) {
  cpu_set_t all, two;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  // With only two cores the binding would change nothing, and the test would pass even if the
  // driver ignored it.
  if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "needs three cores to bind a task to two of them";
  CPU_ZERO(&two);
  // Takes the first two cores this process may use, which need not be 0 and 1 when the test itself
  // runs under a restriction.
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two), ++taken;
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  // A child process inherits the binding and starts its driver under it. A driver already running
  // in this process could have its threads from before.
  const CliResult result = RunKilnProcess(
      {"render", Graph(), "-o", (dir / "out").string(), "-v", "--outputs", "albedo", "--resolution", "1024"});
  // Restored before the checks, since a failing ASSERT leaves the function at once and would keep
  // the later tests on two cores.
  sched_setaffinity(0, sizeof all, &all);
  ASSERT_EQ(result.status, kSuccess) << result.err;
  EXPECT_THAT(result.err, HasSubstr("llvmpipe draws with 2 worker threads"));
}

TEST_F(FarmTest, TheDeviceIsChosenByIndexAndAnIndexThatNamesNoneIsRefused) {
  const CliResult list = RunKilnProcess({"info", "--devices", "--json"});
  ASSERT_EQ(list.status, kSuccess) << list.err;
  const Value devices = Value::parse(list.out);
  // The next line reads the first entry, so an empty list has to stop the test here.
  ASSERT_FALSE(devices.empty());
  EXPECT_THAT(devices[0]["renderer"].get<std::string>(), Not(::testing::IsEmpty()));
  const std::string graph = Graph(), out = (dir / "out").string();
  // Three ways to the same device: no choice, the option and the environment variable. Each runs
  // in its own process, so the choice is made afresh.
  const CliResult first = RunKilnProcess({"render", graph, "-o", out + "/default", "-q"});
  const CliResult chosen = RunKilnProcess({"render", graph, "-o", out + "/chosen", "-q", "--device", "0"});
  const CliResult fromEnvironment =
      RunKilnProcess({"render", graph, "-o", out + "/env", "-q"}, {"KILN_DEVICE=0"});
  ASSERT_EQ(first.status + chosen.status + fromEnvironment.status, kSuccess)
      << chosen.err << fromEnvironment.err;
  // Equal bytes show that index 0 is the device used when none is chosen.
  EXPECT_EQ(ReadFile(dir / "out/chosen/height.png"), ReadFile(dir / "out/default/height.png"));
  EXPECT_EQ(ReadFile(dir / "out/env/height.png"), ReadFile(dir / "out/default/height.png"));

  // Indices start at 0, so the number of devices is the first index that names none: with one
  // device, that is 1.
  const std::string beyond = std::to_string(devices.size());
  const CliResult none = RunKilnProcess({"render", graph, "-o", out + "/none", "--device", beyond});
  EXPECT_EQ(none.status, kFailure);
  EXPECT_THAT(none.err, HasSubstr("There is no GPU device " + beyond));
  const CliResult word = RunKilnProcess({"render", graph, "-o", out + "/none"}, {"KILN_DEVICE=gpu"});
  EXPECT_EQ(word.status, kFailure);
  EXPECT_THAT(word.err, HasSubstr("KILN_DEVICE='gpu' is not a device index"));
  // Both refusals must come before the output folder is made.
  EXPECT_FALSE(fs::exists(dir / "out/none"));
}

}  // namespace
}  // namespace Quorvel::Kiln::Cli::Testing
