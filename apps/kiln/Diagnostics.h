#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::Kiln::Cli {

/// How much a command tells on standard error beyond its errors.
enum class Verbosity { Quiet, Normal, Verbose };

/// The lines a command writes to standard error, kept for its report: "error: ...", "warning: ..."
/// (left out when quiet) and, when verbose, "info: ...". On a terminal it may also keep one
/// progress line, which it clears before any other line and at the end.
class Diagnostics {
 public:
  Diagnostics(std::ostream& err, Verbosity verbosity, bool progress);
  ~Diagnostics();
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;

  void Error(std::string_view line);
  void Warning(std::string_view line);
  void Info(std::string_view line);
  /// "[index/count] what" in place of the previous progress line.
  void Progress(std::size_t index, std::size_t count, std::string_view what);

  Verbosity Level() const { return verbosity_; }
  const std::vector<std::string>& Errors() const { return errors_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }

 private:
  void Write(std::string_view prefix, std::string_view line);
  void ClearProgress();

  std::ostream& err_;
  Verbosity verbosity_;
  bool progress_;
  bool progressShown_ = false;
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
};

/// "1 node", "2 edges".
std::string Count(std::size_t n, const char* noun);

/// `text` as one line: line feeds and other control characters become spaces, so that a message
/// never splits the line-per-problem output that scripts read.
std::string OneLine(std::string_view text);

}  // namespace Quorvel::Kiln::Cli
