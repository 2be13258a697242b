#pragma once

#include <filesystem>
#include <vector>

#include "engine/Resources.h"

namespace Quorvel::Kiln::Cli {

/// The resource folders a command line names (`--resources`), searched before the graph's own, for
/// as long as the scope lasts. Host roots are process-wide; the scope removes them also when the
/// command fails.
class ResourceRootsScope {
 public:
  explicit ResourceRootsScope(const std::vector<std::filesystem::path>& roots) {
    for (const auto& root : roots) Engine::Resources::AddRoot(root);
  }
  ~ResourceRootsScope() {
    Engine::Resources::ClearRoots();
    Engine::Resources::ClearGraphFile();
  }
  ResourceRootsScope(const ResourceRootsScope&) = delete;
  ResourceRootsScope& operator=(const ResourceRootsScope&) = delete;
};

}  // namespace Quorvel::Kiln::Cli
