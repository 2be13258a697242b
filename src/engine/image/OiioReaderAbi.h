#pragma once

#include <string>

#include "engine/ImageCodecs.h"

/// The one function the OpenImageIO reader module exports. The module is built in the same tree
/// with the same compiler and `Image`, so C++ types cross the boundary; the version in the name
/// keeps a module of another build from being called with a different layout.
namespace Engine::ImageFormats {

/// Name of the module's file, looked up beside the program first.
inline constexpr const char* kOiioReaderFileName = "kiln_oiio_reader.so";
/// Name of the exported entry point.
inline constexpr const char* kOiioReaderEntryPoint = "KilnOiioReaderDecodeV1";

/// Reads the first image of `file` into `image` as RGBA, rows bottom first; `depth` is 0 for
/// 8-bit samples, 1 for float, -1 for the file's own (8-bit stays 8-bit, deeper becomes float).
/// Refuses pictures wider or taller than `maxSide` before reading their pixels. On failure returns
/// false with the reason in `error`; never throws.
using OiioReaderDecode = bool (*)(const char* file, int depth, int maxSide, Image* image, std::string* error);

}  // namespace Engine::ImageFormats
