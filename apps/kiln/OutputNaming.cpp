/*
 * Turns render's text options into checked file names and encoder settings, refusing bad ones with
 * a UsageError. One scanner, Walk, serves a name pattern in three ways: the constructor validates
 * it with a sample letter for each field, Uses looks for a field, and Expand fills in the values.
 * CheckParts runs on the sample and again on the expanded name, because a value can bring in a bad
 * folder or file name that the pattern alone does not show. OutputEncoding parses its options once
 * in the constructor; Depth and For then combine the shared settings with what was given for one
 * output id.
 */
#include "OutputNaming.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>

#include "CliOptions.h"
#include "nodes/outputs/KImageFormats.h"

namespace Quorvel::Kiln::Cli {

namespace {

// The constructor accepts exactly these names. Expand needs a branch for each one: a name listed
// here without a branch would pass the check and then expand to nothing.
constexpr std::array<std::string_view, 6> kFields = {"graph",      "output", "usage",
                                                     "resolution", "seed",   "variant"};

/// Calls `text(piece)` for the literal pieces of `pattern` and `field(name)` for its fields.
template <class Text, class Field>
void Walk(std::string_view pattern, Text text, Field field) {
  // Each turn hands over the literal text before a brace, which may be empty, and then the field.
  // "{graph}_{seed}" gives "", graph, "_", seed, and the loop ends because nothing is left.
  while (!pattern.empty()) {
    const auto open = pattern.find_first_of("{}");
    text(pattern.substr(0, open));
    if (open == std::string_view::npos) return;
    if (pattern[open] == '}') throw UsageError("--name " + std::string(pattern) + ": a '}' closes no field.");
    const auto close = pattern.find('}', open);
    if (close == std::string_view::npos)
      throw UsageError("--name " + std::string(pattern) + ": a '{' opens a field that does not close.");
    field(pattern.substr(open + 1, close - open - 1));
    pattern.remove_prefix(close + 1);
  }
}

void CheckParts(const std::filesystem::path& path, const std::string& what) {
  // The names are listed one a line on standard output, as output ids are.
  if (const std::string_view unprintable = UnprintableIn(path.string()); !unprintable.empty())
    throw UsageError(Printable(what) + " holds " + std::string(unprintable) + ".");
  if (path.empty() || path.is_absolute())
    throw UsageError(what + " is not a file name below the output folder.");
  for (const auto& part : path)
    if (part.empty() || part == "." || part == "..")
      throw UsageError(what + " has a part that is empty, '.' or '..'.");
  // Iterating over a path merges repeated slashes, so "a//b" yields just "a" and "b". The doubled
  // slash can be seen only in the text.
  const std::string text = path.string();
  if (text.ends_with('/') || text.find("//") != std::string::npos)
    throw UsageError(what + " has an empty folder or file name.");
}

/// The format `--format` names; it checks the name before this is reached.
KImageFormat FormatNamed(const std::string& format) {
  const auto found = FindImageFormat(format);
  if (!found) throw UsageError("--format " + format + ": expected png, jpg, exr or tga.");
  return *found;
}

std::string DepthsOf(const KImageFormat& format) {
  std::string list;
  for (std::string_view depth : format.depths) list += (list.empty() ? "" : " or ") + std::string(depth);
  return list;
}

}  // namespace

NamePattern::NamePattern(std::string pattern) : pattern_(std::move(pattern)) {
  // Collects the pattern as it would look with "x" for each field, so "{graph}/{output}" is
  // checked as "x/x". An empty or unsuitable value can be found only later, in Expand.
  std::string literal;
  Walk(
      pattern_, [&](std::string_view text) { literal += text; },
      [&](std::string_view field) {
        if (std::ranges::find(kFields, field) == kFields.end())
          throw UsageError(
              "--name " + pattern_ + ": there is no field {" + std::string(field) +
              "}; the fields are {graph}, {output}, {usage}, {resolution}, {seed} and {variant}.");
        literal += "x";
      });
  CheckParts(literal, "--name " + pattern_);
  // "foo.exr" would be written as foo.exr.png: the format is --format's alone.
  const std::string extension = std::filesystem::path(literal).extension().string();
  if (FormatOfExtension(extension))
    throw UsageError("--name " + pattern_ + ": the extension is --format's to give (--format " +
                     extension.substr(1) + "); leave it out of the pattern.");
}

// Takes the text by value in order to lower it in place. The unsigned char parameter matters
// because tolower is undefined for negative values, which a plain char can hold.
std::optional<std::string> FormatOfExtension(std::string extension) {
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
  if (extension == ".jpeg") return "jpg";
  for (const char* format : {".png", ".jpg", ".exr", ".tga"})
    if (extension == format) return extension.substr(1);
  return std::nullopt;
}

std::optional<std::string> OutputFileFormat(const std::filesystem::path& output) {
  std::error_code error;
  // This test comes first so that an existing folder named like "maps.png" counts as a folder. A
  // path that does not exist yet gives false here and is judged by its extension.
  if (std::filesystem::is_directory(output, error)) return std::nullopt;
  return FormatOfExtension(output.extension().string());
}

bool NamePattern::Uses(std::string_view field) const {
  bool used = false;
  // The constructor has already walked this pattern, so the brace errors cannot occur here. The
  // walk does not stop at a match; `used ||` keeps an earlier one.
  Walk(
      pattern_, [](std::string_view) {}, [&](std::string_view f) { used = used || f == field; });
  return used;
}

// "{graph}/{usage}_{seed}" with rock, albedo and 7 gives "rock/albedo_7". Values are inserted
// unchanged, so a '/' inside one makes a folder as well, and the check at the end applies to the
// whole result.
std::filesystem::path NamePattern::Expand(const NameFields& fields) const {
  std::string name;
  Walk(
      pattern_, [&](std::string_view text) { name += text; },
      [&](std::string_view field) {
        if (field == "graph") name += fields.graph;
        if (field == "output") name += fields.output;
        if (field == "usage") name += fields.usage;
        if (field == "resolution") name += fields.resolution;
        if (field == "seed") name += fields.seed;
        if (field == "variant") name += fields.variant;
      });
  CheckParts(name, "--name " + pattern_ + " gives '" + name + "', which");
  return name;
}

void CheckFitsFileSystem(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  // The limit applies to the full path, so a relative name is first joined to the working folder.
  const fs::path absolute = fs::absolute(file);
  // PATH_MAX counts the terminating null, so the longest accepted path is one byte shorter, as the
  // message says.
  if (absolute.native().size() >= PATH_MAX)
    throw UsageError("'" + file.string() + "' is longer than a path may be (" + std::to_string(PATH_MAX - 1) +
                     " bytes).");
  // The folders may not exist yet: the limit is read off the nearest one that does.
  fs::path existing = absolute.parent_path();
  std::error_code error;
  while (!existing.empty() && existing != existing.root_path() && !fs::is_directory(existing, error))
    existing = existing.parent_path();
  const long limit = ::pathconf(existing.empty() ? "/" : existing.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 both on an error and when there is no fixed limit; NAME_MAX is used in
  // either case.
  const std::size_t most = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
  for (const auto& part : absolute.relative_path())
    if (part.native().size() > most)
      throw UsageError("'" + file.string() + "' has a name longer than its folder allows (" +
                       std::to_string(most) + " bytes): '" + part.string().substr(0, 40) + "...'.");
}

OutputEncoding::OutputEncoding(std::string format, const std::vector<std::string>& depths,
                               std::string_view exrCompression, int jpgQuality, int pngLevel)
    : format_(std::move(format)) {
  const KImageFormat named = FormatNamed(format_);
  for (const std::string& text : depths) {
    // Splits at the last '=', so an output id may itself contain one: "a=b=16f" sets depth 16f for
    // the id "a=b".
    const auto equals = text.rfind('=');
    const std::string depth = equals == std::string::npos ? text : text.substr(equals + 1);
    // The message tells two mistakes apart: a depth that png or exr could hold but this format
    // cannot, and text that is no depth at all.
    if (!named.Holds(depth))
      throw UsageError("--bit-depth " + text + ": a " + format_ + " file holds " + DepthsOf(named) +
                       (FormatNamed("png").Holds(depth) || FormatNamed("exr").Holds(depth)
                            ? std::string(", not ") + depth
                            : std::string("; '") + depth + "' is no depth (8, 16, 16f or 32f)") +
                       ".");
    // A later entry replaces an earlier one, both for the common depth and for the same id: "8"
    // followed by "16" leaves 16.
    if (equals == std::string::npos)
      depth_ = depth;
    else if (equals == 0)
      throw UsageError("--bit-depth " + text + ": expected DEPTH or ID=DEPTH.");
    else
      outputDepths_[text.substr(0, equals)] = depth;
  }
  const auto compression = FindExrCompression(exrCompression);
  if (!compression)
    throw UsageError("--exr-compression " + std::string(exrCompression) +
                     ": expected none, zip, piz or dwaa.");
  encoding_.exr.compression = *compression;
  if (jpgQuality < 1 || jpgQuality > 100)
    throw UsageError("--jpg-quality " + std::to_string(jpgQuality) + ": expected 1 to 100.");
  if (pngLevel < 0 || pngLevel > 9)
    throw UsageError("--png-level " + std::to_string(pngLevel) + ": expected 0 to 9.");
  encoding_.jpgQuality = jpgQuality;
  encoding_.png.level = pngLevel;
}

KImageExtension OutputEncoding::Extension() const { return FormatNamed(format_).extension; }

std::string OutputEncoding::Depth(const std::string& outputId) const {
  if (auto it = outputDepths_.find(outputId); it != outputDepths_.end()) return it->second;
  // Reached when the id has no entry of its own. The first depth in the format's list serves as
  // its default, so the order of that list matters.
  return depth_.value_or(std::string(FormatNamed(format_).depths.front()));
}

// encoding_ holds the compression and quality settings common to all outputs and stays unchanged;
// only the depth differs from one output to the next.
KImageEncoding OutputEncoding::For(const std::string& outputId) const {
  return WithDepth(encoding_, Depth(outputId));
}

// The ids come from a map, so they are sorted and free of duplicates, whatever the order of the
// options.
std::vector<std::string> OutputEncoding::IdsWithDepth() const {
  std::vector<std::string> ids;
  for (const auto& [id, depth] : outputDepths_) ids.push_back(id);
  return ids;
}

}  // namespace Quorvel::Kiln::Cli
