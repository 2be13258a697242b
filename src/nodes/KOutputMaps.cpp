/*
 * Gathers the main textures of a graph's Output nodes into preview maps by each node's usage,
 * leaving out nodes without a texture.
 */
#include "nodes/KOutputMaps.h"

#include "engine/gpu/RenderTexture.h"
#include "graph/KGraph.h"
#include "graph/KGraphData.h"
#include "nodes/outputs/KOutputNode.h"

namespace Quorvel::Kiln {

KPreviewMaps OutputMapsOf(KGraph& graph) {
  KPreviewMaps maps;
  for (const auto& output : graph.GraphData()->GetNodeOfType<KOutputNode>())
    if (auto texture = graph.GetMainRT(output->GUID())) maps.Set(output->Usage().value, std::move(texture));
  return maps;
}

}  // namespace Quorvel::Kiln
