#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GraphEdits.h"

namespace Quorvel::Kiln::Cli {

/// Most jobs one render may plan: every job is planned, named and checked before anything runs,
/// so a range typed with a digit too many is refused rather than filling memory.
inline constexpr std::size_t kMaxJobs = 1'000'000;

/// The seeds of `--seeds`: "A..B" (both included), "3,7,11", or ranges and seeds mixed
/// ("0..9,20"), in the order given. Throws `UsageError` for anything else, a range that runs
/// backwards, a seed given twice, or more than `kMaxJobs` seeds.
std::vector<long long> ParseSeeds(std::string_view text);

/// One `--sweep TARGET.PARAMETER=V1,V2,...`: the values are split at ',' or, when the text holds a
/// ';', at ';' (for values that hold commas themselves, such as colours "1,0,0,1;0,0,1,1").
struct SweepAxis {
  std::string text;
  /// One assignment per value, as `--set` would make it.
  std::vector<ParameterAssignment> values;
};
/// Throws `UsageError` when the target, the parameter or every value is missing, or a value is
/// given twice.
SweepAxis ParseSweep(std::string_view text);

/// One variation of a graph: the seed offset, the index in the product of the sweeps and the
/// sweeps' values for it.
struct Variation {
  long long seed = 0;
  std::size_t variant = 0;
  std::vector<ParameterAssignment> values;
};

/// The cross product of `seeds` and the sweeps' values: seeds outermost, then the sweeps in the
/// order given, the last changing fastest; `variant` counts within the sweeps' product, so one
/// variant has the same values at every seed. Throws `UsageError` past `kMaxJobs`.
std::vector<Variation> Variations(const std::vector<long long>& seeds, const std::vector<SweepAxis>& sweeps);

/// What became of a planned job.
enum class JobOutcome { Planned, Rendered, Skipped, Failed };
/// "planned", "rendered", "skipped" or "failed", as reports name it.
const char* OutcomeName(JobOutcome outcome);

/// One task's share of a plan: the jobs whose index is `index` modulo `count`.
struct Shard {
  std::size_t index = 0;
  std::size_t count = 1;

  bool Holds(std::size_t job) const { return job % count == index; }
  /// "I/N".
  std::string Text() const;
};

/// "I/N" with 0 <= I < N; throws `UsageError` otherwise.
Shard ParseShard(std::string_view text);

/// The shard a scheduler handed this task, from its environment (`lookup` returns a variable's
/// value or none): Slurm's SLURM_ARRAY_TASK_ID, as the shard index of `count` shards when given
/// (--shard-count; then a rerun of some of the array's indices works), else with
/// SLURM_ARRAY_TASK_MIN and MAX (and STEP; the indices need not start at 0) or
/// SLURM_ARRAY_TASK_COUNT; else a Kubernetes Indexed Job's JOB_COMPLETION_INDEX with `count`.
/// Throws `UsageError` saying what it found missing or wrong.
Shard ShardFromEnvironment(const std::function<std::optional<std::string>(const char*)>& lookup,
                           std::optional<std::size_t> count);

/// `pattern` with each "{shard}" replaced by the shard's index; throws `UsageError` when the
/// pattern has one and there is no shard.
std::string ExpandShardField(const std::string& pattern, const std::optional<Shard>& shard);

/// Whether `file` is a whole image of `width` x `height`: one that decodes. Our own writes are
/// renamed into place only once complete, so a file cut short was made otherwise (a copy
/// interrupted, a disk that filled); a temporary beside it never counts, having another name.
bool IsCompleteImage(const std::filesystem::path& file, int width, int height);

/// FNV-1a of `text` as 16 hexadecimal digits: which plan a report belongs to.
std::string PlanDigest(std::string_view text);

}  // namespace Quorvel::Kiln::Cli
