// report merge: the reports of a sharded render's tasks, checked to cover their plan once.
#include <CLI/CLI.hpp>
#include <ostream>

#include "CommandList.h"
#include "KilnCli.h"
#include "ReportMerge.h"
#include "engine/FileSystem.h"

namespace Quorvel::Kiln::Cli {

namespace {

/// Up to 20 job indices, for a line.
std::string IndexList(const std::vector<std::size_t>& indices) {
  // For 23 indices the list holds the first 20 and ends in ", ... (23 in all)"; at exactly 20 no
  // tail is added. An empty vector gives an empty string.
  std::string list;
  for (std::size_t i = 0; i < indices.size() && i < 20; ++i)
    list += (i ? ", " : "") + std::to_string(indices[i]);
  if (indices.size() > 20) list += ", ... (" + std::to_string(indices.size()) + " in all)";
  return list;
}

// Reads the files in the order given, hands them to `MergeReports` together and turns the result
// into lines and an exit status. A `FormatException` from the merge is not caught here, so it
// reaches the caller before anything is written.
int Merge(const std::vector<std::filesystem::path>& files, const std::optional<std::filesystem::path>& output,
          std::ostream& out, std::ostream& err) {
  std::vector<NamedReport> reports;
  for (const auto& file : files) {
    // With exceptions switched off, text that doesn't parse comes back as a discarded value, which
    // lets the message name the file.
    Engine::Json::Value report = Engine::Json::Value::parse(Engine::File::ReadAllText(file), nullptr, false);
    if (report.is_discarded()) {
      err << "error: " << file.string() << ": not JSON.\n";
      return kFailure;
    }
    // The path doubles as the report's name, so the merge's refusals and the lines about doubled
    // jobs point at a file the user can open.
    reports.push_back({file.string(), std::move(report)});
  }
  const MergedReports merged = MergeReports(reports);
  // Written before completeness is tested: an incomplete set of reports still leaves its merged
  // report behind, next to the failing status.
  if (output) Engine::File::WriteAllText(*output, merged.merged.dump(2) + "\n");
  if (merged.Complete()) {
    out << merged.planJobs << " jobs of plan " << merged.digest << ", each once, in " << reports.size()
        << " report(s).\n";
    return kSuccess;
  }
  // Failed jobs are counted among the missing ones, which is why the next line can say "of those".
  if (!merged.missing.empty())
    err << "error: " << merged.missing.size() << " of " << merged.planJobs
        << " jobs missing: " << IndexList(merged.missing) << ".\n";
  if (!merged.failed.empty())
    err << "error: of those, failed: " << IndexList(merged.failed)
        << " (rerun their tasks; --skip-existing writes only what is missing).\n";
  // Caps the lines at 20 jobs as `IndexList` does; the total follows only when some were left out.
  for (std::size_t i = 0; i < merged.doubled.size() && i < 20; ++i) {
    const auto& [index, names] = merged.doubled[i];
    std::string where;
    for (const std::string& name : names) where += (where.empty() ? "" : ", ") + name;
    err << "error: job " << index << " is in " << names.size() << " reports: " << where << ".\n";
  }
  if (merged.doubled.size() > 20) err << "error: " << merged.doubled.size() << " jobs doubled in all.\n";
  return kFailure;
}

}  // namespace

CommandEntry AddReportCommand(CLI::App& app) {
  struct Arguments {
    std::vector<std::filesystem::path> reports;
    std::optional<std::filesystem::path> output;
  };
  // Shared with the returned callback: CLI11 fills these fields while parsing, after this function
  // has returned, so they must outlive it.
  auto args = std::make_shared<Arguments>();
  auto* command = app.add_subcommand("report", "Work with the reports of kiln render --report.");
  // Exactly one subcommand has to follow, so a bare `report` is a parse error and never reaches
  // the callback below.
  command->require_subcommand(1);
  auto* merge = command->add_subcommand("merge",
                                        "Check that the reports of a sharded render's tasks cover its plan "
                                        "exactly once: lists the jobs missing "
                                        "or doubled and fails when there is any.");
  merge->add_option("reports", args->reports, "The tasks' report files")
      ->required()
      ->check(CLI::ExistingFile);
  merge->add_option("-o,--output", args->output, "Write the merged report there");
  return {command,
          [args](const CommandStreams& io) { return Merge(args->reports, args->output, io.out, io.err); }};
}

}  // namespace Quorvel::Kiln::Cli
