/*
 * Writes prefixed, single-line messages to a stream according to the verbosity and keeps errors
 * and warnings in lists. Messages pass through Write, which first erases a progress line still on
 * screen, so the two do not mix; progressShown_ records whether there is one.
 */
#include "Diagnostics.h"

#include <ostream>

namespace Quorvel::Kiln::Cli {

std::string Count(std::size_t n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return line;
}

Diagnostics::Diagnostics(std::ostream& err, Verbosity verbosity, bool progress)
    : err_(err), verbosity_(verbosity), progress_(progress && verbosity != Verbosity::Quiet) {}

Diagnostics::~Diagnostics() { ClearProgress(); }

void Diagnostics::Error(std::string_view line) {
  errors_.push_back(OneLine(line));
  Write("error: ", errors_.back());
}

void Diagnostics::Warning(std::string_view line) {
  warnings_.push_back(OneLine(line));
  // Quiet hides the warning, but it has already been stored, so Warnings() still returns it.
  if (verbosity_ != Verbosity::Quiet) Write("warning: ", warnings_.back());
}

void Diagnostics::Info(std::string_view line) {
  // Unlike errors and warnings, these lines are not stored.
  if (verbosity_ == Verbosity::Verbose) Write("info: ", OneLine(line));
}

void Diagnostics::Progress(std::size_t index, std::size_t count, std::string_view what) {
  if (!progress_) return;
  // Carriage return and erase-line keep the progress on one terminal line.
  err_ << "\r\x1b[K[" << index << "/" << count << "] " << OneLine(what) << std::flush;
  progressShown_ = true;
}

void Diagnostics::Write(std::string_view prefix, std::string_view line) {
  ClearProgress();
  err_ << prefix << line << "\n";
}

void Diagnostics::ClearProgress() {
  // With no progress line shown nothing is written, so a run without progress emits no escape
  // codes.
  if (!progressShown_) return;
  err_ << "\r\x1b[K" << std::flush;
  progressShown_ = false;
}

}  // namespace Quorvel::Kiln::Cli
