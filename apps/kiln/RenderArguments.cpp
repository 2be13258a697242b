/*
 * Binds the batch options to fields of the caller's `RenderOptions`, which must therefore outlive
 * parsing. Seeds and sweeps are stored as text here and parsed when the run is set up.
 */
#include "RenderArguments.h"

#include <CLI/CLI.hpp>

#include "DeviceChoice.h"

namespace Quorvel::Kiln::Cli {

void AddSweepOptions(CLI::App& command, RenderOptions& render, CLI::Option* seed) {
  command.add_option("--seeds", render.seeds, "A..B or S,S,...: render each graph once per seed ({seed})")
      ->type_name("SEEDS")
      ->excludes(seed);
  command.add_option("--sweep", render.sweeps,
                     "TARGET.PARAM=V1,V2,... (';' between values that hold commas): render every "
                     "combination of the sweeps' values ({variant}); TARGET as for --set (repeatable)");
  // With 1/4, jobs 1, 5, 9 and so on are kept.
  auto* shard = command.add_option("--shard", render.shard,
                                   "I/N: only the jobs whose index is I modulo N; auto: I and N from "
                                   "SLURM_ARRAY_TASK_* or JOB_COMPLETION_INDEX");
  // `needs` only asks that `--shard` be present; `RenderRun` refuses the count beside an explicit
  // I/N.
  command
      .add_option("--shard-count", render.shardCount,
                  "N for --shard auto: the shard count, with the task's index as shard (needed for a "
                  "Kubernetes Indexed Job; with Slurm, lets a rerun of some array indices keep their shards)")
      ->check(CLI::PositiveNumber)
      ->needs(shard);
  AddDeviceOption(command);
  // Skipping is per job: one missing file renders all of that job's outputs again.
  command.add_flag("--skip-existing", render.skipExisting,
                   "Leave out the jobs whose files are all there and whole (a rerun writes what is missing)");
}

}  // namespace Quorvel::Kiln::Cli
