/*
 * Turns command-line text and scheduler variables into the list of jobs to render and the share
 * one task takes of it. Seeds and sweep axes are parsed first, and their cross product then gives
 * the variations; a shard selects among job indices by remainder, so tasks agree on the split only
 * if they build the same list in the same order. Bad input is reported by throwing UsageError with
 * the option's text in the message, whereas the check on an existing image answers false. The
 * functions keep no state between calls.
 */
#include "RenderJobs.h"

#include <charconv>
#include <cstdint>
#include <set>
#include <system_error>

#include "CliOptions.h"
#include "engine/ImageCodecs.h"

namespace Quorvel::Kiln::Cli {

namespace {

// Accepts the text only if the number uses all of it, so "12x", " 12" and "+12" give none, as does
// a value too large for long long. A leading minus is allowed, so callers that need a count or an
// index must check the sign themselves.
std::optional<long long> WholeNumber(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty parts are kept: "1,,2" gives three parts and an empty text gives one empty part, which
// lets callers reject a stray separator. The parts are views into the caller's text and must not
// outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::vector<long long> ParseSeeds(std::string_view text) {
  const std::string where = "--seeds " + std::string(text) + ": ";
  std::vector<long long> seeds;
  std::set<long long> seen;
  const auto add = [&](long long seed) {
    // One set serves the whole option, so overlaps between parts are caught too: "0..9,5" is
    // refused because of the 5.
    if (!seen.insert(seed).second)
      throw UsageError(where + "the seed " + std::to_string(seed) + " is given twice.");
    seeds.push_back(seed);
  };
  for (std::string_view part : Split(text, ',')) {
    // Searched from the second character, so that "-5..5" reads as a range from -5.
    const auto dots = part.find("..", 1);
    if (dots == std::string_view::npos) {
      const auto seed = WholeNumber(part);
      if (!seed) throw UsageError(where + "'" + std::string(part) + "' is neither a whole number nor A..B.");
      add(*seed);
      continue;
    }
    const auto first = WholeNumber(part.substr(0, dots)), last = WholeNumber(part.substr(dots + 2));
    if (!first || !last)
      throw UsageError(where + "'" + std::string(part) + "' is not A..B with whole numbers.");
    if (*last < *first) throw UsageError(where + "the range " + std::string(part) + " runs backwards.");
    // A range holds last - first + 1 seeds, so a difference equal to the room left is already one
    // too many. The subtraction is unsigned because the signed one could overflow for ends far
    // apart; -5..5 still gives 10. Testing the size first keeps the room from wrapping below zero.
    if (seeds.size() >= kMaxJobs ||
        static_cast<unsigned long long>(*last) - static_cast<unsigned long long>(*first) >=
            kMaxJobs - seeds.size())
      throw UsageError(where + "more than " + std::to_string(kMaxJobs) + " seeds.");
    // The end is tested before the increment, so a range ending at the largest long long stops
    // without overflowing.
    for (long long seed = *first;; ++seed) {
      add(seed);
      if (seed == *last) break;
    }
  }
  return seeds;
}

// Splits at the first '=', then joins the target to one value at a time and passes the result to
// ParseAssignment, so Brick.tiling=2,4 becomes Brick.tiling=2 and Brick.tiling=4.
SweepAxis ParseSweep(std::string_view text) {
  const auto equals = text.find('=');
  if (equals == std::string_view::npos || equals + 1 == text.size())
    throw UsageError("--sweep " + std::string(text) +
                     ": expected TARGET.PARAMETER=V1,V2,..., e.g. Brick.tiling=2,4,8.");
  const std::string_view target = text.substr(0, equals), values = text.substr(equals + 1);
  SweepAxis axis{std::string(text), {}};
  // Duplicates are compared as text, so "2" and "2.0" count as different values.
  std::set<std::string_view> seen;
  for (std::string_view value : Split(values, values.find(';') == std::string_view::npos ? ',' : ';')) {
    if (!seen.insert(value).second)
      throw UsageError("--sweep " + axis.text + ": the value '" + std::string(value) + "' is given twice.");
    try {
      axis.values.push_back(ParseAssignment(std::string(target) + "=" + std::string(value)));
    } catch (const UsageError&) {
      throw UsageError("--sweep " + axis.text +
                       ": expected TARGET.PARAMETER=V1,V2,..., e.g. Brick.tiling=2,4,8.");
    }
  }
  return axis;
}

// With no sweeps there is one variant with no values, so the result is one variation per seed;
// with no seeds the result is empty.
std::vector<Variation> Variations(const std::vector<long long>& seeds, const std::vector<SweepAxis>& sweeps) {
  std::size_t variants = 1;
  for (const SweepAxis& axis : sweeps) {
    // Dividing the limit instead of multiplying the counts avoids overflow, and the empty test
    // must come first to prevent a division by zero.
    if (axis.values.empty() || variants > kMaxJobs / axis.values.size())
      throw UsageError("--sweep: more than " + std::to_string(kMaxJobs) + " variants.");
    variants *= axis.values.size();
  }
  if (variants > kMaxJobs / std::max<std::size_t>(seeds.size(), 1))
    throw UsageError("--seeds with --sweep: more than " + std::to_string(kMaxJobs) + " jobs.");
  std::vector<Variation> variations;
  variations.reserve(seeds.size() * variants);
  for (long long seed : seeds)
    for (std::size_t variant = 0; variant < variants; ++variant) {
      Variation variation{seed, variant, {}};
      std::size_t rest = variant;
      // Reads the variant number as digits, one per axis, from the last axis back. With axes of 2
      // and 3 values, variant 4 takes 4 % 3 = 1 on the last axis, then 4 / 3 = 1 selects index 1
      // on the first. Inserting at the front restores the order of the sweeps.
      for (auto axis = sweeps.rbegin(); axis != sweeps.rend(); ++axis) {
        variation.values.insert(variation.values.begin(), axis->values[rest % axis->values.size()]);
        rest /= axis->values.size();
      }
      variations.push_back(std::move(variation));
    }
  return variations;
}

const char* OutcomeName(JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::Rendered:
      return "rendered";
    case JobOutcome::Skipped:
      return "skipped";
    case JobOutcome::Failed:
      return "failed";
    case JobOutcome::Planned:
      break;
  }
  return "planned";
}

std::string Shard::Text() const { return std::to_string(index) + "/" + std::to_string(count); }

Shard ParseShard(std::string_view text) {
  const auto slash = text.find('/');
  const auto index = WholeNumber(text.substr(0, slash));
  // Without the test for a missing slash, npos + 1 would wrap to 0 and "4" would be read as both
  // index and count.
  const auto count = slash == std::string_view::npos ? std::nullopt : WholeNumber(text.substr(slash + 1));
  if (!index || !count || *count < 1 || *index < 0)
    throw UsageError("--shard " + std::string(text) + ": expected I/N with 0 <= I < N (0/4), or auto.");
  if (*index >= *count)
    throw UsageError("--shard " + std::string(text) + ": the index must be below the count (0 to " +
                     std::to_string(*count - 1) + ").");
  return {static_cast<std::size_t>(*index), static_cast<std::size_t>(*count)};
}

// Slurm's task ID is looked up first and wins if both schedulers' variables are set.
Shard ShardFromEnvironment(const std::function<std::optional<std::string>(const char*)>& lookup,
                           std::optional<std::size_t> count) {
  // An unset variable gives none, but one set to an empty or negative value throws, so the casts
  // to size_t below never see a negative index.
  const auto number = [&](const char* name) -> std::optional<long long> {
    const auto text = lookup(name);
    if (!text) return std::nullopt;
    const auto value = WholeNumber(*text);
    if (!value || *value < 0)
      throw UsageError(std::string("--shard auto: ") + name + "='" + *text + "' is not a whole number.");
    return value;
  };
  if (const auto id = number("SLURM_ARRAY_TASK_ID")) {
    const auto min = number("SLURM_ARRAY_TASK_MIN"), max = number("SLURM_ARRAY_TASK_MAX");
    const auto tasks = number("SLURM_ARRAY_TASK_COUNT");
    const long long step = number("SLURM_ARRAY_TASK_STEP").value_or(1);
    if (step < 1) throw UsageError("--shard auto: SLURM_ARRAY_TASK_STEP must be 1 or more.");
    long long index = 0, shards = 0;
    if (count) {
      // The array's indices are the shards' own, so a rerun of some of them (--array=17,42)
      // renders those shards and no others.
      index = *id;
      shards = static_cast<long long>(*count);
    } else if (min && max) {
      if (*id < *min || *id > *max || (*id - *min) % step != 0)
        throw UsageError("--shard auto: SLURM_ARRAY_TASK_ID " + std::to_string(*id) +
                         " is not one of the array's indices.");
      // For indices 10 to 30 in steps of 10, task 20 becomes index 1 of 3 shards.
      index = (*id - *min) / step;
      shards = (*max - *min) / step + 1;
      // An array of listed indices (--array=1,5,7) leaves shards that no task would render.
      if (tasks && *tasks != shards)
        throw UsageError("--shard auto: the Slurm array's indices are not one evenly spaced range (" +
                         std::to_string(*tasks) + " tasks from " + std::to_string(*min) + " to " +
                         std::to_string(*max) + "); use --array=A-B or A-B:STEP, or --shard I/N.");
    } else if (tasks) {
      // Without a minimum to subtract, the task ID itself is the index, so this works only for
      // arrays numbered from 0.
      index = *id;
      shards = *tasks;
    } else {
      throw UsageError(
          "--shard auto: SLURM_ARRAY_TASK_ID is set but neither SLURM_ARRAY_TASK_MIN and _MAX nor "
          "SLURM_ARRAY_TASK_COUNT is; give the shard count as --shard-count N.");
    }
    // Guards the two branches that use the task ID unchanged; a shard count of 0 also ends here.
    if (index >= shards)
      throw UsageError("--shard auto: SLURM_ARRAY_TASK_ID " + std::to_string(*id) + " is not below the " +
                       std::to_string(shards) + " shards" +
                       (count ? " of --shard-count." : " of the array."));
    return {static_cast<std::size_t>(index), static_cast<std::size_t>(shards)};
  }
  if (const auto index = number("JOB_COMPLETION_INDEX")) {
    if (!count)
      throw UsageError(
          "--shard auto: JOB_COMPLETION_INDEX is set; give the Job's completions as --shard-count N.");
    if (static_cast<std::size_t>(*index) >= *count)
      throw UsageError("--shard auto: JOB_COMPLETION_INDEX " + std::to_string(*index) +
                       " is not below --shard-count " + std::to_string(*count) + ".");
    return {static_cast<std::size_t>(*index), *count};
  }
  throw UsageError(
      "--shard auto: neither SLURM_ARRAY_TASK_ID (a Slurm job array) nor JOB_COMPLETION_INDEX (a Kubernetes "
      "Indexed Job) is set; give --shard I/N.");
}

std::string ExpandShardField(const std::string& pattern, const std::optional<Shard>& shard) {
  constexpr std::string_view kField = "{shard}";
  std::string text = pattern;
  for (auto at = text.find(kField); at != std::string::npos; at = text.find(kField, at)) {
    if (!shard) throw UsageError("--report " + pattern + ": {shard} needs --shard.");
    const std::string index = std::to_string(shard->index);
    text.replace(at, kField.size(), index);
    // Continues after the inserted digits, so a pattern with several fields has them all filled
    // in.
    at += index.size();
  }
  return text;
}

// The error_code overload makes a file that can't be examined count as incomplete instead of
// throwing. The image is decoded in full, so the cost grows with its size.
bool IsCompleteImage(const std::filesystem::path& file, int width, int height) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  try {
    const Engine::Image image = Engine::ImageConversion::Decode(file);
    return image.width == width && image.height == height;
  } catch (const std::exception&) {
    return false;
  }
}

std::string PlanDigest(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  // Reading bytes as unsigned char keeps the digest the same where plain char is signed; the
  // product is meant to wrap at 64 bits.
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digest(16, '0');
  // Writes the lowest four bits last and works backwards, so leading zeros stay and the length is
  // fixed.
  for (int i = 15; i >= 0; --i, hash >>= 4) digest[static_cast<std::size_t>(i)] = kHex[hash & 15];
  return digest;
}

}  // namespace Quorvel::Kiln::Cli
