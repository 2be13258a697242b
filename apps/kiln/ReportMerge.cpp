/*
 * Merges the JSON reports of one plan's tasks and works out which of the plan's jobs they cover.
 * The first report fixes the plan's digest and job count, and a later one that differs in either
 * is refused by an exception. Two maps keyed by job index are filled while the reports are read:
 * the names of the reports covering a job, and the one record kept for it. Only after the last
 * report are the maps compared with the whole index range, since any report may still cover a job
 * that an earlier one failed.
 */
#include "ReportMerge.h"

#include <map>

#include "engine/Exceptions.h"

namespace Quorvel::Kiln::Cli {

using Engine::Json::Value;

namespace {

[[noreturn]] void Refuse(const NamedReport& report, const std::string& why) {
  throw Engine::FormatException(report.name + ": " + why);
}

// A job without a status reads as the empty string and so covers nothing. A skipped job counts
// like a rendered one, since its output was already there.
bool Covers(const Value& job) {
  const std::string status = job.value("status", "");
  return status == "rendered" || status == "skipped";
}

}  // namespace

MergedReports MergeReports(const std::vector<NamedReport>& reports) {
  MergedReports result;
  result.merged = {{"files", Value::array()},
                   {"graphs", Value::array()},
                   {"warnings", Value::array()},
                   {"errors", Value::array()}};
  // Ordered maps, so that the merged jobs come out by ascending index whatever order the reports
  // arrive in.
  std::map<std::size_t, std::vector<std::string>> coveredBy;
  std::map<std::size_t, Value> jobs;
  for (std::size_t r = 0; r < reports.size(); ++r) {
    const NamedReport& named = reports[r];
    const Value& report = named.report;
    // The order matters: each test relies on the ones before it, as a key can be looked up only in
    // an object. Asking for unsigned numbers also turns away negative counts.
    if (!report.is_object() || !report.contains("plan") || !report["plan"].is_object() ||
        !report["plan"].value("jobs", Value()).is_number_unsigned() ||
        !report["plan"].value("digest", Value()).is_string() || !report.value("jobs", Value()).is_array())
      Refuse(named, "not a report of kiln render --report: it has no plan and jobs.");
    const std::size_t planJobs = report["plan"]["jobs"].get<std::size_t>();
    const std::string digest = report["plan"]["digest"].get<std::string>();
    if (r == 0) {
      result.planJobs = planJobs;
      result.digest = digest;
    } else if (digest != result.digest || planJobs != result.planJobs) {
      Refuse(named, "its plan (" + std::to_string(planJobs) + " jobs, " + digest + ") is not the plan of " +
                        reports[0].name + " (" + std::to_string(result.planJobs) + " jobs, " + result.digest +
                        "): the tasks were given different arguments or graphs.");
    }
    for (const Value& job : report["jobs"]) {
      if (!job.is_object() || !job.value("job", Value()).is_number_unsigned())
        Refuse(named, "a job has no index.");
      const std::size_t index = job["job"].get<std::size_t>();
      // Indices start at 0, so a plan of 4 jobs takes 0 to 3 and refuses 4. The final loop depends
      // on this, as it looks at no index beyond the plan.
      if (index >= planJobs)
        Refuse(named, "job " + std::to_string(index) + " is outside its plan of " + std::to_string(planJobs) +
                          " jobs.");
      // A covering record replaces whatever was kept, while a failed one only fills an empty slot.
      // If one report failed job 3 and another rendered it, the rendered record stays in either
      // order and job 3 isn't missing. For a doubled job the last covering record wins.
      if (Covers(job)) {
        coveredBy[index].push_back(named.name);
        jobs[index] = job;
      } else if (!jobs.contains(index)) {
        jobs[index] = job;
      }
    }
    // Items are appended in report order without removing repeats; a list that is absent or no
    // array adds nothing.
    for (const char* list : {"files", "graphs", "warnings", "errors"})
      if (report.contains(list) && report[list].is_array())
        for (const Value& item : report[list]) result.merged[list].push_back(item);
  }
  // Walks the plan's range instead of the maps, because a job that no report mentions has no entry
  // in either. A job with a record but no cover goes into both `missing` and `failed`.
  for (std::size_t index = 0; index < result.planJobs; ++index) {
    const auto covered = coveredBy.find(index);
    if (covered == coveredBy.end()) {
      result.missing.push_back(index);
      if (jobs.contains(index)) result.failed.push_back(index);
    } else if (covered->second.size() > 1) {
      result.doubled.emplace_back(index, covered->second);
    }
  }
  result.merged["plan"] = {{"jobs", result.planJobs}, {"digest", result.digest}};
  // Null, since the merged report stands for the whole plan and not for one shard.
  result.merged["shard"] = Value();
  result.merged["jobs"] = Value::array();
  for (auto& [index, job] : jobs) result.merged["jobs"].push_back(std::move(job));
  return result;
}

}  // namespace Quorvel::Kiln::Cli
