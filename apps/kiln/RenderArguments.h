#pragma once

#include <functional>

#include "CommandList.h"
#include "Commands.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace Quorvel::Kiln::Cli {

/// Declares `render`'s arguments on `command` (`kiln plan` takes the same ones) and returns what
/// runs with them; `planOnly` prints the jobs instead of rendering them.
std::function<int(const CommandStreams&)> AddRenderArguments(CLI::App* command, bool planOnly);

/// `--seeds`, `--sweep`, `--shard`, `--shard-count` and `--skip-existing`; `--seeds` excludes `seed`.
void AddSweepOptions(CLI::App& command, RenderOptions& render, CLI::Option* seed);

}  // namespace Quorvel::Kiln::Cli
