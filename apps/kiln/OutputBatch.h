#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "graph/KGraphContext.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln::Cli {

/// Saves each Output node of `nodes` to the file of the same place in `files`, all or nothing:
/// every image is encoded and written to a temporary beside its file first, and only when all are
/// written are they renamed into place. Throws, with no file changed, when a node has no texture
/// (it was not executed) or an image cannot be written.
void SaveOutputs(const KGraphContext& context, const std::vector<std::shared_ptr<KOutputNode>>& nodes,
                 const std::vector<std::filesystem::path>& files, KImageExtension extension);

}  // namespace Quorvel::Kiln::Cli
