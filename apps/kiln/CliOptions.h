#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "graph/KParameters.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace Quorvel::Kiln::Cli {

/// "WxH" (or "N" for N x N) with positive decimal integers; none for anything else. Whether the
/// size is within the texture limits is the caller's question.
std::optional<Engine::Vector2Int> ParseResolution(std::string_view text);

/// Adds the option `name` (one long name) whose text `read` parses once, where CLI11 checks option
/// texts: `read` keeps what it makes of the text and returns "", or returns why it refuses it, which
/// fails the command line with "NAME: why" as any failed check does. Help shows the value as
/// TEXT:`typeName`.
CLI::Option* AddReadOption(CLI::App& command, const std::string& name, const std::string& help,
                           const std::string& typeName, std::function<std::string(const std::string&)> read);

/// `--resolution WxH` (or N): a texture size within the texture size limits, into `resolution`.
CLI::Option* AddResolutionOption(CLI::App& command, std::optional<Engine::Vector2Int>& resolution,
                                 const std::string& help);

/// `--high-precision` and `--low-precision`, each with its own help text, excluding each other.
void AddPrecisionFlags(CLI::App& command, std::optional<bool>& highPrecision, const std::string& highHelp,
                       const std::string& lowHelp);

/// `--resources DIR`, repeatable: existing folders searched for resources before the graph's own.
void AddResourcesOption(CLI::App& command, std::vector<std::filesystem::path>& roots);

/// `--set TARGET.PARAM=VALUE`, repeatable (see `GraphEdits.h`).
void AddSetOption(CLI::App& command, std::vector<std::string>& sets);
/// `--seed N`: a whole number added to every seed parameter.
CLI::Option* AddSeedOption(CLI::App& command, long long& seed);

/// The required `graphs` arguments of the commands that read graph files, folders of them or
/// standard input (see `GraphInputs.h`).
void AddGraphsArgument(CLI::App& command, std::vector<std::string>& graphs);

/// Throws `Engine::ArgumentException` for an output id that is not a plain file name: absent,
/// empty, "." or "..", holding a path separator or NUL (it would move the file out of the output
/// folder), another control character or a bidirectional one (see `UnprintableIn`).
void CheckOutputId(const std::optional<std::string>& id);
/// The number of one-letter insertions, deletions and substitutions that make `a` into `b`, for
/// "did you mean" suggestions.
std::size_t EditDistance(std::string_view a, std::string_view b);

/// What makes `text` unfit for a file name that is listed on a line or shown on a terminal:
/// "control characters" or "bidirectional control characters"; empty when there is none.
std::string_view UnprintableIn(std::string_view text);
/// `text` with those characters written as escapes ("\x0a", "\u202e"), for messages.
std::string Printable(std::string_view text);

/// `UsageName` of every usage, in the enumeration's order.
std::vector<std::string> UsageNames();

/// A command line that asks for something that cannot be done: exit status 2, one line.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace Quorvel::Kiln::Cli
