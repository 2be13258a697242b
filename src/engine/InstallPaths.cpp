/*
 * Finds where the running library lies on disk and derives the resource and module folders from
 * that, looking up the first two once per process.
 */
#include "engine/InstallPaths.h"

#include <dlfcn.h>

#include <system_error>

namespace Engine::InstallPaths {

namespace fs = std::filesystem;

fs::path LibraryFolder() {
  static const fs::path folder = [] {
    Dl_info info{};
    // Looks up the binary that holds this very function; failure gives an empty path.
    if (dladdr(reinterpret_cast<const void*>(&LibraryFolder), &info) == 0 || !info.dli_fname)
      return fs::path();
    std::error_code error;
    const fs::path library = fs::canonical(info.dli_fname, error);
    return error ? fs::path() : library.parent_path();
  }();
  return folder;
}

fs::path BuiltInResources() {
  static const fs::path root = [] {
    std::error_code error;
    const fs::path installed = (LibraryFolder() / KILN_DATA_FROM_LIBRARY / "resources").lexically_normal();
    // With an empty library folder, `installed` would not be anchored to the library.
    if (!LibraryFolder().empty() && fs::is_directory(installed, error)) return installed;
    return fs::path(KILN_BUILTIN_RESOURCES);
  }();
  return root;
}

fs::path ModuleFolder() { return LibraryFolder() / "kiln"; }

}  // namespace Engine::InstallPaths
