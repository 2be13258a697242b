#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/JsonFields.h"

namespace Quorvel::Kiln::Cli {

/// A render report read back, with the name it is known by in messages.
struct NamedReport {
  std::string name;
  Engine::Json::Value report;
};

/// What the reports of one plan's tasks say together.
struct MergedReports {
  std::size_t planJobs = 0;
  std::string digest;
  /// Jobs of the plan that no report rendered or found already written.
  std::vector<std::size_t> missing;
  /// Jobs more than one report rendered or found, each with the reports that did.
  std::vector<std::pair<std::size_t, std::vector<std::string>>> doubled;
  /// Jobs that failed and that no other report covers.
  std::vector<std::size_t> failed;
  /// One report of them all: every file, graph, warning and error, and the jobs by index.
  Engine::Json::Value merged;

  bool Complete() const { return missing.empty() && doubled.empty(); }
};

/// Checks that `reports` (from `kiln render --report` with the same plan, one per shard) cover
/// the plan exactly once. Throws `Engine::FormatException` naming the report for one that is no
/// render report with a plan, or whose plan differs from the first one's.
MergedReports MergeReports(const std::vector<NamedReport>& reports);

}  // namespace Quorvel::Kiln::Cli
