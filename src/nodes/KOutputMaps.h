#pragma once

#include "rendering/KView3DEnvironmentSettings.h"

namespace Quorvel::Kiln {

class KGraph;

/// The 3D preview's maps of a graph: each Output node's main texture by the node's usage. The last
/// Output of a usage in node-list order wins; Output nodes without a texture (never run, or
/// cleaned up) are skipped.
KPreviewMaps OutputMapsOf(KGraph& graph);

}  // namespace Quorvel::Kiln
