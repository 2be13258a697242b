#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "graph/KParameters.h"

namespace Quorvel::Kiln::Cli {

/// "WxH" (or "N" for N x N) with positive decimal integers; none for anything else. Whether the
/// size is within the texture limits is the caller's question.
std::optional<Engine::Vector2Int> ParseResolution(std::string_view text);

/// Throws `Engine::ArgumentException` for an output id that is not a plain file name: absent,
/// empty, "." or "..", holding a path separator or NUL (it would move the file out of the output
/// folder) or another control character (a newline or escape would reach the printed file list
/// raw).
void CheckOutputId(const std::optional<std::string>& id);

/// A texture usage as the command line names it: "none", "albedo", "height" or "normal".
std::string UsageName(KTextureUsage usage);

/// A command line that asks for something that cannot be done: exit status 2, one line.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Quorvel::Kiln::Cli
