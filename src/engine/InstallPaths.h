#pragma once

#include <filesystem>

namespace Engine::InstallPaths {

/// The folder of the shared library this code is part of (libkiln), or of the program when the
/// library was linked into it.
std::filesystem::path LibraryFolder();

/// The built-in resources root: <prefix>/share/kiln/resources beside an installed library, else the
/// resources/ folder of the source tree the library was built from.
std::filesystem::path BuiltInResources();

/// Where an installed library keeps the modules it loads on demand: <libdir>/kiln.
std::filesystem::path ModuleFolder();

}  // namespace Engine::InstallPaths
