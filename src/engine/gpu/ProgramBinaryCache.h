#pragma once
// Within src/engine/gpu only: it speaks in GL names.

#include <filesystem>
#include <string>

#include "engine/gpu/GpuInternal.h"

namespace Engine {

/// Linked programs kept on disk between processes as the driver's own program binaries. A process
/// that finds its programs there skips the GLSL compiler altogether, whose first use alone costs a
/// CPU driver about 5 ms even when the driver's shader cache is warm: a third of the GPU work of a
/// small render. A binary is stored under the driver's name and version and both stage texts, and
/// is used only when all of them match what it was stored with; one the driver refuses (another
/// build, a damaged file) is compiled again and stored anew. Nothing here throws: a cache that
/// cannot be read or written leaves compiling as it was.
class ProgramBinaryCache {
 public:
  /// A cache in `folder` (made on the first store).
  explicit ProgramBinaryCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

  /// The cache of this process, or none: the folder KILN_PROGRAM_CACHE_DIR names (empty: none);
  /// else none when Mesa's shader cache is disabled (MESA_SHADER_CACHE_DISABLE); else beside
  /// Mesa's, "kiln-programs" in MESA_SHADER_CACHE_DIR, or "kiln/programs" in the user's cache
  /// folder (XDG_CACHE_HOME, else ~/.cache).
  static ProgramBinaryCache* Default();

  /// A new program linked from the binary stored for these stage texts, or 0 when there is none
  /// the driver takes.
  GLuint Load(const std::string& vertex, const std::string& fragment) const;
  /// Stores the binary of `program`, linked from these stage texts. A folder past a few thousand
  /// files loses the oldest written quarter.
  void Store(GLuint program, const std::string& vertex, const std::string& fragment) const;

 private:
  std::filesystem::path File(const std::string& key) const;
  /// Lets the oldest written files go once the folder holds too many.
  void Trim() const;

  std::filesystem::path folder_;
};

}  // namespace Engine
