#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace Quorvel::Kiln::Cli {

/// "WxH" (or "N" for N x N) with positive decimal integers; none for anything else. Sizes beyond
/// the graph's limits are left to the graph's clamping setter.
std::optional<Engine::Vector2Int> ParseResolution(std::string_view text);

/// The files a graph's Output nodes are saved to, in node-list order: `dir`/<output id>.`ext`.
/// Throws `Engine::ArgumentException` before anything is written when an id is absent, empty, "."
/// or "..", holds a path separator or NUL (it would move the file out of `dir`) or another control
/// character (a newline or escape would reach the printed file list raw), or names a file
/// that another Output node of the graph, or an earlier graph of this run (`taken`), writes too.
std::vector<std::filesystem::path> PlanOutputFiles(const std::filesystem::path& dir,
                                                   const std::vector<std::optional<std::string>>& outputIds,
                                                   std::string_view ext,
                                                   const std::set<std::filesystem::path>& taken = {});

}  // namespace Quorvel::Kiln::Cli
