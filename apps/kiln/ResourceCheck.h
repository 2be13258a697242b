#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Guid.h"

namespace Engine {
class Object;
}

namespace Quorvel::Kiln {
class KGraph;
}

namespace Quorvel::Kiln::Cli {

/// A Load Texture or Output To RT node whose stored path names nothing it can use.
struct MissingResource {
  /// "Load Texture 0f8fad5b-..."
  std::string node;
  std::string storedPath;
  /// The warning line: the node, the stored path and the roots searched.
  std::string message;
};

/// How thoroughly a path is checked.
enum class ResourceProbe {
  /// Some file of the path's name is under a root: no GPU, no decoding.
  Find,
  /// The node's own loading gives it something to use (an image that decodes, an updatable
  /// render-texture asset). The loaded objects are kept in `Loaded` so that the run reuses them.
  Load,
};

/// The resources the graph's Load Texture and Output To RT nodes name and cannot have, in
/// node-list order; with `only`, of those nodes alone (the ones a run executes). A node with an
/// empty path (drawn black by choice) or a texture the host supplied is not missing anything.
struct ResourceCheck {
  std::vector<MissingResource> missing;
  std::vector<std::shared_ptr<Engine::Object>> loaded;
};
ResourceCheck CheckResources(KGraph& graph, ResourceProbe probe,
                             const std::optional<std::vector<Engine::Guid>>& only = std::nullopt);

}  // namespace Quorvel::Kiln::Cli
