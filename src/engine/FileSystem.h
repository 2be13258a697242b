#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

/// Whole-file writing. The content goes to a temporary file beside the target, is flushed to disk
/// and then renamed over the target, so the target holds either its old content or all of the new
/// one, never a part. On failure the target is untouched, the temporary is removed, and an
/// `Exception` carries the path and the operating system's error text.
namespace Engine::File {

/// Creates `path` or replaces its whole content with `bytes`. An existing file keeps its permission
/// bits; a symbolic link at `path` is replaced by the file, not written through.
void WriteAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
/// As `WriteAllBytes`, with the bytes of `text`.
void WriteAllText(const std::filesystem::path& path, std::string_view text);

/// The whole content of `path`. Throws `Exception` with the path and the error text when it cannot
/// be read.
std::string ReadAllText(const std::filesystem::path& path);

}  // namespace Engine::File
