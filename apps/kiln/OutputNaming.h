#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln::Cli {

/// What the fields of a `--name` pattern stand for, for one output.
struct NameFields {
  std::string graph;
  std::string output;
  std::string usage;
  std::string resolution;
  std::string seed;
  /// The job's index in the product of the `--sweep` values.
  std::string variant;
};

/// A `--name` pattern: text with the fields {graph}, {output}, {usage}, {resolution}, {seed} and
/// {variant};
/// '/' makes folders below the output folder.
class NamePattern {
 public:
  /// Throws `UsageError` for an unknown field, a brace that opens or closes none, an absolute
  /// pattern, or a "." or ".." part.
  explicit NamePattern(std::string pattern);

  bool Uses(std::string_view field) const;
  /// The file, relative to the output folder, without its extension. Throws `UsageError` when the
  /// fields make a part of it empty, "." or "..".
  std::filesystem::path Expand(const NameFields& fields) const;
  const std::string& Text() const { return pattern_; }

 private:
  std::string pattern_;
};

/// The format ("png", "jpg", "exr", "tga") an image file extension such as ".PNG" or ".jpeg"
/// names, in any letter case; absent for any other.
std::optional<std::string> FormatOfExtension(std::string extension);

/// The format of the file an `-o` path names: one with an image extension that is not an existing
/// folder is the file a single output is written to; absent for a folder.
std::optional<std::string> OutputFileFormat(const std::filesystem::path& output);

/// Throws `UsageError` when a name in `file` (a folder or the file, with its extension) is longer
/// than its folder's file system allows, or the whole path longer than the system's limit, so that
/// a run is refused before anything is drawn rather than failing halfway through its writes.
void CheckFitsFileSystem(const std::filesystem::path& file);

/// How `kiln render` encodes its images: the format, the bit depth of every output or of some by
/// id, and each format's compression.
class OutputEncoding {
 public:
  /// `format` is png, jpg, exr or tga; each of `depths` is DEPTH or ID=DEPTH with DEPTH 8, 16, 16f
  /// or 32f; `exrCompression` none, zip, piz or dwaa. Throws `UsageError` for a depth the format
  /// cannot hold or a value outside its range.
  OutputEncoding(std::string format, const std::vector<std::string>& depths, std::string_view exrCompression,
                 int jpgQuality, int pngLevel);

  const std::string& Format() const { return format_; }
  KImageExtension Extension() const;
  /// The depth an output is written at: its own, else the one for all, else the format's default.
  std::string Depth(const std::string& outputId) const;
  /// The encoder settings for an output.
  KImageEncoding For(const std::string& outputId) const;
  /// The output ids that were given a depth of their own.
  std::vector<std::string> IdsWithDepth() const;

 private:
  std::string format_;
  std::optional<std::string> depth_;
  std::map<std::string, std::string> outputDepths_;
  KImageEncoding encoding_;
};

}  // namespace Quorvel::Kiln::Cli
